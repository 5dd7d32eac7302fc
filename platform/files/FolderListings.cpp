#include "FolderListings.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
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
//
// Each name is followed by its kind as the listing gave it (a dirent d_type), so that a
// name asked for after the listing needs no look of its own.
struct FolderListings::Listing {
    QByteArray names;
    std::vector<quint32> index;  // offsets of the folded names in `names`
    bool searchable = false;     // the names in it can be looked at (stat() needs that too)

    const char* foldedAt(quint32 offset) const { return names.constData() + offset; }
    const char* nameAt(quint32 offset) const { return foldedAt(offset) + std::strlen(foldedAt(offset)) + 1; }
    unsigned char kindAt(quint32 offset) const
    {
        return static_cast<unsigned char>(*(nameAt(offset) + std::strlen(nameAt(offset)) + 1));
    }

    void add(const QByteArray& name, unsigned char kind)
    {
        index.push_back(static_cast<quint32>(names.size()));
        names += folded(name);
        names += '\0';
        names += name;
        names += '\0';
        names += static_cast<char>(kind);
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

    // The entry that stands for the name written: the exact one, else the first equal to
    // it without regard to case; nothing when there is none.
    std::optional<quint32> entryFor(const QString& written) const
    {
        const QByteArray name = QFile::encodeName(written);
        const QByteArray key = folded(name);
        const auto range = std::equal_range(index.begin(), index.end(), key.constData(), Less{this});
        if (range.first == range.second)
            return std::nullopt;
        for (auto it = range.first; it != range.second; ++it) {
            if (name == nameAt(*it))
                return *it;
        }
        return *range.first;
    }

    QString match(const QString& written) const
    {
        const std::optional<quint32> entry = entryFor(written);
        if (!entry)
            return {};
        const QString found = QFile::decodeName(nameAt(*entry));
        return found == written ? written : found;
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
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                listing->add(QByteArray(entry->d_name), entry->d_type);
            errno = 0;
        }
        // A listing cut short by a failed read would pass the rest for missing: the
        // folder counts as one that cannot be listed.
        const bool complete = errno == 0;
        // Reading a folder and looking up names in it are two permissions.
        struct stat st {};
        listing->searchable = ::fstatat(::dirfd(dir), ".", &st, 0) == 0;
        ::closedir(dir);
        if (complete)
            listing->sort();
        else
            listing.reset();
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

std::optional<FolderListings::Known> FolderListings::known(const QString& hostPath)
{
    const std::lock_guard lock(mutex_);
    const qsizetype slash = hostPath.lastIndexOf(QLatin1Char('/'));
    const QString name = hostPath.mid(slash + 1);
    if (slash <= 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    // Only a folder found before, whose listing is held: nothing is listed here.
    const auto folder = folders_.constFind(hostPath.left(slash));
    if (folder == folders_.cend())
        return std::nullopt;
    const QString below = folder->path + QLatin1Char('/');
    if (!folder->complete)
        return Known{below + name, 0};  // nothing below a missing name exists either
    const auto held = listings_.constFind(folder->path);
    if (held == listings_.cend() || !*held || !(*held)->searchable)
        return std::nullopt;
    const Listing& listing = **held;
    const std::optional<quint32> entry = listing.entryFor(name);
    if (!entry)
        return Known{below + name, 0};
    unsigned type = 0;
    switch (listing.kindAt(*entry)) {
    case DT_REG: type = S_IFREG; break;
    case DT_DIR: type = S_IFDIR; break;
    default: return std::nullopt;  // a link is followed, an unknown kind looked at
    }
    const QString found = QFile::decodeName(listing.nameAt(*entry));
    return Known{below + (found == name ? name : found), type};
}

std::optional<std::vector<FolderListings::Entry>> FolderListings::entries(const QString& hostFolder)
{
    const std::lock_guard lock(mutex_);
    const Listing* listing = listingOf(hostFolder);
    if (!listing)
        return std::nullopt;
    std::vector<Entry> result;
    result.reserve(listing->index.size());
    for (const quint32 offset : listing->index) {
        unsigned type = 0;
        switch (listing->kindAt(offset)) {
        case DT_REG: type = S_IFREG; break;
        case DT_DIR: type = S_IFDIR; break;
        default: break;
        }
        result.push_back({QFile::decodeName(listing->nameAt(offset)), type});
    }
    return result;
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
