#include "FolderListings.h"

#include <QFile>
#include <QSet>

#include <dirent.h>

namespace qx {

struct FolderListings::Listing {
    QSet<QString> names;
    // Each name folded to one letter case, to the entry that wins among those equal so.
    QHash<QString, QString> byFoldedName;

    QString match(const QString& name) const
    {
        if (names.contains(name))
            return name;
        return byFoldedName.value(name.toCaseFolded());
    }
};

FolderListings::FolderListings() = default;
FolderListings::~FolderListings() = default;

const FolderListings::Listing* FolderListings::listingOf(const QString& hostFolder)
{
    const auto known = listings_.constFind(hostFolder);
    if (known != listings_.cend())
        return known->get();

    std::shared_ptr<Listing> listing;
    if (DIR* dir = ::opendir(QFile::encodeName(hostFolder).constData())) {
        listing = std::make_shared<Listing>();
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            listing->names.insert(name);
            QString& winner = listing->byFoldedName[name.toCaseFolded()];
            if (winner.isEmpty() || name < winner)
                winner = name;
        }
        ::closedir(dir);
    }
    listings_.insert(hostFolder, listing);
    return listing.get();
}

FolderListings::Found FolderListings::find(const QString& written)
{
    const qsizetype slash = written.lastIndexOf(QLatin1Char('/'));
    const QString name = written.mid(slash + 1);
    // "a" lies in ".", "/a" in "/", "x/a" in "x".
    Found folder;
    QString listed = QStringLiteral(".");
    if (slash == 0) {
        listed = QStringLiteral("/");
    } else if (slash > 0) {
        folder = folderOf(written.left(slash));
        listed = folder.path;
    }
    const auto below = [&](const QString& entry) { return slash < 0 ? entry : folder.path + QLatin1Char('/') + entry; };

    if (!folder.complete || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {below(name), folder.complete};
    const Listing* listing = listingOf(listed);
    if (!listing)
        return {below(name), true};  // taken as written, and the names below it looked for
    const QString match = listing->match(name);
    if (match.isEmpty())
        return {below(name), false};  // nothing below a missing name exists either
    return {below(match), true};
}

FolderListings::Found FolderListings::folderOf(const QString& written)
{
    const auto known = folders_.constFind(written);
    if (known != folders_.cend())
        return *known;
    Found found = find(written);
    folders_.insert(written, found);
    return found;
}

QString FolderListings::resolve(const QString& hostPath)
{
    const std::lock_guard lock(mutex_);
    return find(hostPath).path;
}

void FolderListings::forget(const QString& hostFolder)
{
    const std::lock_guard lock(mutex_);
    QString folder = hostFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    listings_.remove(folder);
    // What was missing may be there now, under any of the ways it was written.
    folders_.clear();
}

}  // namespace qx
