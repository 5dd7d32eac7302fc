/*
 * Builds an in-memory index of every file and folder under a server folder from one breadth-first
 * walk of FileSystem listings. It then answers lookups by case-folded file name, by stem, or by
 * folder path. Folders and files are numbered by their position in folders_ and files_. Each
 * Folder holds its parent and children numbers and each File its folder's number, so hostPath(),
 * isWithin() and depthBelow() work by following these numbers. Name and stem lookups binary-search
 * two arrays of file numbers that are sorted once at the end of the constructor.
 */
#include "ServerIndex.h"

#include <algorithm>
#include <numeric>

namespace qx::moves {

namespace {

// A server's own folders a moved page never goes to: hidden ones (a save's leftovers,
// version control) hold no pages of the books.
bool skipped(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

QStringView stemView(const QString& folded)
{
    const qsizetype dot = folded.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not start an extension: ".htaccess" keeps its whole name as its
    // stem, while "a.b.htm" has the stem "a.b".
    return dot <= 0 ? QStringView(folded) : QStringView(folded).left(dot);
}

}  // namespace

QString ServerIndex::stemOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Same rule as stemView, applied to an unfolded name and returning a copy.
    return dot <= 0 ? name : name.left(dot);
}

ServerIndex::ServerIndex(const FileSystem& fs, const QString& serverHostFolder)
{
    QString root = serverHostFolder;
    // Trailing slashes are dropped, though a lone "/" is kept, so child paths join with exactly
    // one "/".
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    // The root is folder 0, with an empty folded path and no parent.
    folders_.push_back({root, QString(), -1, {}});
    // Breadth first: a folder's files are known before those of its subfolders.
    for (std::size_t next = 0; next < folders_.size(); ++next) {
        // folders_ grows while it is walked, so the loop goes by number and not by iterator.
        // push_back may reallocate, which is why folders_[next] is read afresh each time and never
        // held by reference.
        const int folder = static_cast<int>(next);
        folderByPath_.insert(folders_[next].folded, folder);
        // filesByFolder_ gets one entry per folder, in folders_ order, so filesIn(folder) can
        // index it directly.
        filesByFolder_.emplace_back();
        const std::optional<std::vector<FileSystem::Listed>> listed = fs.listFolder(folders_[next].path);
        // A folder that cannot be listed stays in the index with no files or subfolders.
        if (!listed)
            continue;
        for (const FileSystem::Listed& entry : *listed) {
            if (skipped(entry.name))
                continue;
            if (entry.isFolder) {
                const QString folded = entry.name.toCaseFolded();
                // Example: a child "Img" under the folded path "docs" gets the folded path
                // "docs/img"; directly under the root it gets just "img".
                Folder child{folders_[next].path + QLatin1Char('/') + entry.name,
                             folders_[next].folded.isEmpty() ? folded
                                                             : folders_[next].folded + QLatin1Char('/') + folded,
                             folder,
                             {}};
                folders_[next].children.push_back(static_cast<int>(folders_.size()));
                folders_.push_back(std::move(child));
            } else if (entry.isFile) {
                const int file = static_cast<int>(files_.size());
                files_.push_back({folder, entry.name, entry.name.toCaseFolded()});
                filesByFolder_[next].push_back(file);
            }
        }
    }
    byName_.resize(files_.size());
    std::iota(byName_.begin(), byName_.end(), 0);
    byStem_ = byName_;
    // Both arrays start as the same list 0..n-1 and are then sorted by different keys.
    std::sort(byName_.begin(), byName_.end(), [&](int a, int b) { return files_[a].folded < files_[b].folded; });
    std::sort(byStem_.begin(), byStem_.end(),
              [&](int a, int b) { return stemView(files_[a].folded) < stemView(files_[b].folded); });
}

std::vector<int> ServerIndex::named(const QString& name) const
{
    const QString folded = name.toCaseFolded();
    // The search value -1 stands for the name being looked up. The comparator turns any negative
    // entry into the folded query, so equal_range over file numbers needs no separate key type.
    // Files with equal folded names form one contiguous run.
    const auto range = std::equal_range(byName_.begin(), byName_.end(), -1, [&](int a, int b) {
        return (a < 0 ? QStringView(folded) : QStringView(files_[a].folded))
            < (b < 0 ? QStringView(folded) : QStringView(files_[b].folded));
    });
    return {range.first, range.second};
}

qsizetype ServerIndex::countNamed(const QString& name) const
{
    const QString folded = name.toCaseFolded();
    const auto range = std::equal_range(byName_.begin(), byName_.end(), -1, [&](int a, int b) {
        return (a < 0 ? QStringView(folded) : QStringView(files_[a].folded))
            < (b < 0 ? QStringView(folded) : QStringView(files_[b].folded));
    });
    // Same search as named(), but without copying the run.
    return range.second - range.first;
}

std::vector<int> ServerIndex::stemmed(const QString& stem) const
{
    const QString folded = stem.toCaseFolded();
    // Each file is compared by its stemView, the same key byStem_ was sorted by, so the binary
    // search holds. The stem "index" finds both "Index.htm" and "index.html".
    const auto range = std::equal_range(byStem_.begin(), byStem_.end(), -1, [&](int a, int b) {
        return (a < 0 ? QStringView(folded) : stemView(files_[a].folded))
            < (b < 0 ? QStringView(folded) : stemView(files_[b].folded));
    });
    return {range.first, range.second};
}

bool ServerIndex::isWithin(int folder, int ancestor) const
{
    return depthBelow(folder, ancestor) >= 0;
}

int ServerIndex::depthBelow(int folder, int ancestor) const
{
    int depth = 0;
    // Walks up the parent links from `folder`, counting steps, until it meets `ancestor` or passes
    // the root (parent -1). Example: with root 0, docs 1 and img 2, depthBelow(2, 0) is 2 and
    // depthBelow(0, 2) is -1.
    for (int f = folder; f >= 0; f = folders_[f].parent, ++depth) {
        if (f == ancestor)
            return depth;
    }
    return -1;
}

}  // namespace qx::moves
