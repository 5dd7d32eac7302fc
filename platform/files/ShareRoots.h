#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace qx {

// Network shares of the text's paths ("\\fileserver\corvane") and the host folders they
// are mounted at ("/mnt/corvane"). A share named with more folders
// ("\\fileserver\corvane\Docs") stands for that folder alone; of several that a path
// lies under, the longest wins. Names compare without regard to letter case, as
// Windows compares them.
class ShareRoots {
public:
    // `share` as the text writes it, "\\" or "//" first, "\" or "/" between its names.
    void set(const QString& share, const QString& root);
    bool isEmpty() const { return shares_.isEmpty(); }

    // Where a path under a mapped share lies: the share's host folder and the rest of the
    // path below it, as written but with "/" separators; nothing when the path names no
    // mapped share.
    struct Found {
        QString root;
        QString rest;
    };
    std::optional<Found> find(const QString& path) const;

private:
    struct Share {
        QStringList names;  // the server, the share and any folders, without separators
        QString root;
    };
    QList<Share> shares_;
};

}  // namespace qx
