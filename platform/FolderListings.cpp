#include "FolderListings.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qx {

namespace {

// A name in one letter case, as the file system spells names (UTF-8). Plain ASCII, by far
// the usual, is folded byte by byte.
QByteArray folded(const QByteArray& name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QFile::encodeName(QFile::decodeName(name).toCaseFolded());
    }
    return name.toLower();
}

}  // namespace

// Kept for every folder a run found a name missing in (on a large server, thousands of
// folders and hundreds of thousands of names), so it is held compactly: the names in one
// block of bytes, each folded name followed by the name itself, and an index sorted by
// folded name and then by name. UTF-8 compares in code-point order, so among names equal
// but for case the first of the index is the one that wins.
struct FolderListings::Listing {
    QByteArray names;
    std::vector<quint32> index;  // offsets of the folded names in `names`

    const char* foldedAt(quint32 offset) const { return names.constData() + offset; }
    const char* nameAt(quint32 offset) const { return foldedAt(offset) + std::strlen(foldedAt(offset)) + 1; }

    void add(const QByteArray& name)
    {
        index.push_back(static_cast<quint32>(names.size()));
        names += folded(name);
        names += '\0';
        names += name;
        names += '\0';
    }

    void sort()
    {
        std::sort(index.begin(), index.end(), [&](quint32 a, quint32 b) {
            const int byFolded = std::strcmp(foldedAt(a), foldedAt(b));
            return byFolded != 0 ? byFolded < 0 : std::strcmp(nameAt(a), nameAt(b)) < 0;
        });
        index.shrink_to_fit();
        names.squeeze();
    }

    QString match(const QString& written) const
    {
        const QByteArray name = QFile::encodeName(written);
        const QByteArray key = folded(name);
        const auto range = std::equal_range(index.begin(), index.end(), key.constData(), Less{this});
        if (range.first == range.second)
            return {};
        for (auto it = range.first; it != range.second; ++it) {
            if (name == nameAt(*it))
                return written;
        }
        return QFile::decodeName(nameAt(*range.first));
    }

    // Orders offsets and a folded name by folded name.
    struct Less {
        const Listing* listing;
        bool operator()(quint32 a, const char* key) const { return std::strcmp(listing->foldedAt(a), key) < 0; }
        bool operator()(const char* key, quint32 a) const { return std::strcmp(key, listing->foldedAt(a)) < 0; }
    };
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
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                listing->add(QByteArray(entry->d_name));
        }
        ::closedir(dir);
        listing->sort();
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
