/*
 * Rewrites a favourite's reference to name a new file, keeping the reference's own spelling of the
 * folders shared by the old and new host paths. It splits the reference into names at either
 * separator, counts the leading steps the two "/"-separated host paths share, and checks that the
 * reference's last names equal the old path's unshared steps. Those names are then swapped for the
 * new path's steps, joined with the reference's first separator.
 */
#include "ReferenceRewrite.h"

#include <QStringList>

namespace qx::repair {

namespace {

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

bool sameName(const QString& a, const QString& b)
{
    // Qt's case-insensitive compare is tried first, then full case folding.
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.toCaseFolded() == b.toCaseFolded();
}

}  // namespace

std::optional<QString> ReferenceRewrite::rewrite(const QString& reference, const QString& oldHostPath,
                                                 const QString& newHostPath)
{
    // The bookmark: what follows the last "#" when the tested path left it off.
    QString body = reference;
    QString bookmark;
    const qsizetype hash = reference.lastIndexOf(QLatin1Char('#'));
    // When the old path itself contains '#', the '#' is taken as part of the file name and no
    // bookmark is split off.
    if (hash >= 0 && !oldHostPath.contains(QLatin1Char('#'))) {
        body = reference.left(hash);
        bookmark = reference.mid(hash);
    }

    // Where each of the reference's names starts.
    std::vector<qsizetype> starts{0};
    QChar separator;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (isSeparator(body[i])) {
            if (separator.isNull())
                separator = body[i];
            starts.push_back(i + 1);
        }
    }
    // A reference with no separator is a single name, and the new steps are then joined with '\'.
    if (separator.isNull())
        separator = QLatin1Char('\\');
    const QStringList oldSteps = oldHostPath.split(QLatin1Char('/'));
    const QStringList newSteps = newHostPath.split(QLatin1Char('/'));
    qsizetype shared = 0;
    // The last step, the file name, is never counted as shared, so at least the file name is
    // replaced. Example: old "C:/Docs/a/x.htm" and new "C:/Docs/b/y.htm" share 2 steps, so
    // `replaced` is 2.
    while (shared < oldSteps.size() - 1 && shared < newSteps.size() - 1 && sameName(oldSteps[shared], newSteps[shared]))
        ++shared;
    const qsizetype replaced = oldSteps.size() - shared;
    const auto names = static_cast<qsizetype>(starts.size());
    // A reference with fewer names than there are steps to replace cannot be rewritten.
    if (replaced > names)
        return std::nullopt;
    // The reference's last names must be the old path's, one for one.
    for (qsizetype k = 1; k <= replaced; ++k) {
        const qsizetype start = starts[names - k];
        const qsizetype end = k == 1 ? body.size() : starts[names - k + 1] - 1;
        const QString name = body.mid(start, end - start);
        if (!sameName(name, oldSteps[oldSteps.size() - k]) || name == QLatin1String(".") || name == QLatin1String(".."))
            return std::nullopt;
    }
    // Example: the reference "..\a\x.htm#top" with the paths above has the names "..", "a" and
    // "x.htm". Its last two match, so it becomes "..\" + "b\y.htm" + "#top".
    return body.left(starts[names - replaced]) + newSteps.mid(shared).join(separator) + bookmark;
}

}  // namespace qx::repair
