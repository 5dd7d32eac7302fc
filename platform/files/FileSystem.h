#pragma once

#include "DriveTable.h"
#include "FileStamp.h"
#include "ReadLimits.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qx {

class FolderListings;

// Whether the system says that nothing is at the host path, links followed. A look that fails for another reason, a
// disk or a share failing, is not taken for absence: nothing may be made in the place of a file that could not be seen.
bool nothingAt(const QString& hostPath);

// The scripting file-system object. Paths come in as the library composes them ("\"
// separators, "D:" drive names); hostPath() maps them onto this machine: "\" becomes
// "/", a leading drive name becomes that drive's root from the drive table, a POSIX
// absolute path passes unchanged. A name that is not there as written is the one of its
// folder that equals it without regard to letter case (FolderListings), as on the
// platform the favourites and servers come from; copies of one object share what they
// have listed. Failures raise the classic errors (53, 62, 70, 76...).
class FileSystem {
public:
    explicit FileSystem(DriveTable drives = {}, qint64 readLimit = ReadLimits::kDefaultFileSize);

    // The file or folder the path names on this machine, under the name it has there;
    // a path to nothing keeps the names it has as far as they are found.
    QString hostPath(const QString& path) const;
    // The path as a user of this machine is shown it: hostPath(), the file that is
    // actually read or written, in this system's separators. A path that names no place
    // here (a URL, a network share, a drive without a root) is shown as written, since
    // no local name stands for it.
    QString displayPath(const QString& path) const;

    // What the path names here, with one look at the disk: hostPath(), displayPath() and
    // the kind of entry found there (links followed).
    struct Entry {
        QString hostPath;
        QString shownPath;
        bool isFile = false;
        bool isFolder = false;
        // Why the look found nothing, as the system said it (an errno value; ETIMEDOUT
        // for a share that did not answer in time): 0 when the look answered, or when a
        // listing held answered for it. LookupVerdict tells absence from a failed test.
        int error = 0;
    };
    Entry find(const QString& path) const;
    // The same, answered without a look at the disk where this object holds a listing of
    // the path's folder already (taken when a name in it was missing as written): what
    // the folder held then. For a walk over many paths that changes nothing meanwhile;
    // a folder this object writes into is listed again.
    Entry findFromListings(const QString& path) const;

    // The files and folders in a folder on this machine (a host path), from the listing
    // this object holds of it or one made now and kept: a walk over a whole server after
    // a verification lists no folder twice. Links are followed. Nothing when the folder
    // cannot be listed.
    struct Listed {
        QString name;
        bool isFile = false;
        bool isFolder = false;
    };
    std::optional<std::vector<Listed>> listFolder(const QString& hostFolder) const;

    // A regular file (not a folder) exists at the path. Never raises.
    bool FileExists(const QString& path) const;
    bool FolderExists(const QString& path) const;
    // Creates one folder level; raises 76 when the parent is missing, 70 when denied,
    // 58 ("File already exists") when the name is taken.
    void CreateFolder(const QString& path) const;
    // Replaces the file's content atomically (a crash leaves the old file whole). Returns
    // the stamp of the file written (SaveFile::commit).
    FileStamp CreateTextFile(const QString& path, const QByteArray& content) const;
    // The whole content; raises 53 when missing, 70 when unreadable, 62 when empty, 7
    // (out of memory) when larger than the read limit, before reading any of it.
    QByteArray ReadAll(const QString& path) const;

    // Raises 75 unless a file written at the path lands inside the folder, both taken
    // with every link resolved: a folder on the way that is a link leading elsewhere is
    // refused. A link at the file's own name is no concern of writing, which replaces it
    // (CreateTextFile, xml::Document::save); isInside() tells where a link there leads.
    void requireInside(const QString& path, const QString& folder) const;
    // Whether the file at the path, followed through every link, lies inside the folder
    // (true for a path that does not exist when its folder is inside).
    bool isInside(const QString& path, const QString& folder) const;

    // Whether the folder or file lies on a file system reached over a network or through
    // a driver in user space (NFS, SMB/CIFS, FUSE, 9p, Ceph, AFS...), where every look at
    // a name is a round trip. False when that cannot be told.
    bool isRemote(const QString& path) const;

    const DriveTable& drives() const { return drives_; }

    // The path in this machine's terms, names as written, without a look at the disk.
    QString mapped(const QString& path) const;

private:
    Entry find(const QString& path, bool fromListings) const;

    DriveTable drives_;
    qint64 readLimit_;
    std::shared_ptr<FolderListings> listings_;
};

}  // namespace qx
