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

QString FolderListings::resolve(const QString& hostPath)
{
    const std::lock_guard lock(mutex_);
    const QStringList parts = hostPath.split(QLatin1Char('/'));
    const bool absolute = hostPath.startsWith(QLatin1Char('/'));
    QString resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        const QString folder = resolved.isEmpty() ? (absolute ? QStringLiteral("/") : QStringLiteral(".")) : resolved;
        if (i > 0)
            resolved += QLatin1Char('/');
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) {
            resolved += part;
            continue;
        }
        const Listing* listing = listingOf(folder);
        if (!listing) {
            resolved += part;
            continue;
        }
        const QString name = listing->match(part);
        if (name.isEmpty()) {
            // Nothing below a missing name exists either.
            resolved += parts.mid(i).join(QLatin1Char('/'));
            break;
        }
        resolved += name;
    }
    return resolved;
}

void FolderListings::forget(const QString& hostFolder)
{
    const std::lock_guard lock(mutex_);
    QString folder = hostFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    listings_.remove(folder);
}

}  // namespace qx
