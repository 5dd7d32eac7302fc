#include "ServerIndex.h"

namespace qx::moves {

namespace {

// A server's own folders a moved page never goes to: hidden ones (a save's leftovers,
// version control) hold no pages of the books.
bool skipped(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

const std::vector<int> kNone;

}  // namespace

QString ServerIndex::stemOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

ServerIndex::ServerIndex(const FileSystem& fs, const QString& serverHostFolder)
{
    QString root = serverHostFolder;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    folders_.push_back({root, QString(), -1});
    // Breadth first: a folder's files are known before those of its subfolders.
    for (std::size_t next = 0; next < folders_.size(); ++next) {
        const int folder = static_cast<int>(next);
        folderByPath_.insert(folders_[next].folded, folder);
        filesByFolder_.emplace_back();
        const std::optional<std::vector<FileSystem::Listed>> listed = fs.listFolder(folders_[next].path);
        if (!listed)
            continue;
        for (const FileSystem::Listed& entry : *listed) {
            if (skipped(entry.name))
                continue;
            if (entry.isFolder) {
                const Folder& parent = folders_[next];
                const QString folded = entry.name.toCaseFolded();
                folders_.push_back({parent.path + QLatin1Char('/') + entry.name,
                                    parent.folded.isEmpty() ? folded : parent.folded + QLatin1Char('/') + folded,
                                    folder});
            } else if (entry.isFile) {
                const int file = static_cast<int>(files_.size());
                files_.push_back({folder, entry.name});
                filesByFolder_[next].push_back(file);
                const QString folded = entry.name.toCaseFolded();
                byName_[folded].push_back(file);
                byStem_[stemOf(folded)].push_back(file);
            }
        }
    }
}

const std::vector<int>& ServerIndex::named(const QString& name) const
{
    const auto found = byName_.constFind(name.toCaseFolded());
    return found == byName_.cend() ? kNone : *found;
}

const std::vector<int>& ServerIndex::stemmed(const QString& stem) const
{
    const auto found = byStem_.constFind(stem.toCaseFolded());
    return found == byStem_.cend() ? kNone : *found;
}

bool ServerIndex::isWithin(int folder, int ancestor) const
{
    return depthBelow(folder, ancestor) >= 0;
}

int ServerIndex::depthBelow(int folder, int ancestor) const
{
    int depth = 0;
    for (int f = folder; f >= 0; f = folders_[f].parent, ++depth) {
        if (f == ancestor)
            return depth;
    }
    return -1;
}

}  // namespace qx::moves
