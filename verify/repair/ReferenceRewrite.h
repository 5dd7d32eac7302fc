#pragma once

#include <QString>

#include <optional>

namespace qx::repair {

// A favourite's reference pointed at another file, written in its own form: the part that
// names the folders both files share stays as the favourite wrote it (its drive name,
// "Docs\..." under a FullLink, a relative start), the rest is the new file's, with the
// reference's own separator; its bookmark is kept.
class ReferenceRewrite {
public:
    // `oldHostPath` is what the reference was resolved to (its bookmark cut), `newHostPath`
    // the file it is to name. Nothing when the reference's end does not spell the old
    // path's (a "." or ".." step, an address), which no rewrite can keep in its form.
    static std::optional<QString> rewrite(const QString& reference, const QString& oldHostPath,
                                          const QString& newHostPath);
};

}  // namespace qx::repair
