#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qx {

// Names matched as the suite's home platform matches them: favourites, servers and CDs
// copied from there name their files in any letter case. A name missing from its folder
// as written stands for the folder's entry equal to it without regard to case; where
// several entries differ only in case, the one written exactly wins, and without one the
// first in code-point order (capitals before small letters: "INDEX.HTM", "Index.htm",
// "index.htm"). Letter case is folded as Unicode folds it, character by character. A folder is listed the first time
// one of its names is missing and the listing kept for as long as this object lives (one run), so a server of many
// files costs one listing a folder, not one a target.
class FolderListings {
public:
    FolderListings();
    ~FolderListings();
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    // The host path with every component that is missing as written replaced by its
    // match. Components from the first one without a match on stay as written, as do
    // ".", ".." and the names in a folder that cannot be listed.
    QString resolve(const QString& hostPath);
    // What a listing held already says of the host path, without a look at the disk: the
    // path found and its kind (S_IFREG or S_IFDIR; 0 for nothing by that name in any
    // case). Nothing when no listing of its folder is held or the listing cannot tell
    // (a link, an entry of unknown kind, a folder that may not be searched).
    struct Known {
        QString path;
        unsigned type = 0;
    };
    std::optional<Known> known(const QString& hostPath);
    // The entries of a folder (no "." or ".."), from the listing held or made now: names
    // with the kind the listing gave (S_IFREG, S_IFDIR; 0 where it cannot tell without a
    // look of its own). Nothing when the folder cannot be listed.
    struct Entry {
        QString name;
        unsigned type = 0;
    };
    std::optional<std::vector<Entry>> entries(const QString& hostFolder);
    // Drops what is known of the folder, to which this program has just added a name.
    void forget(const QString& hostFolder);

private:
    struct Listing;
    // A path as found: complete when every component was there in some case.
    struct Found {
        QString path;
        bool complete = true;
    };
    // Null when the folder cannot be listed (missing, not a folder, refused).
    const Listing* listingOf(const QString& hostFolder);
    // The path found for the one written, its folder taken from folderOf().
    Found find(const QString& written);
    // The same for a folder, kept: the targets of a run share a few folders.
    Found folderOf(const QString& written);

    std::mutex mutex_;  // the page may be rendered on another thread meanwhile
    QHash<QString, std::shared_ptr<const Listing>> listings_;
    QHash<QString, Found> folders_;  // by the folder as written
};

}  // namespace qx
