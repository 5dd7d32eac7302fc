#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace qx {

// What tells one version of a file from another: where it lives, its size and both of its
// times to the nanosecond. A rewrite in place, a replacement by rename, a copy that keeps
// an older time all change at least one of them (the change time cannot be set).
struct FileStamp {
    // What stands at the path: a regular file, a folder, or anything else (a device, a
    // pipe, a socket), which may never end or never answer when read.
    enum class Kind { File, Folder, Other };

    bool exists = false;
    Kind kind = Kind::Other;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;

    // The stamp of the file at a host path in the file system's encoding
    // (QFile::encodeName), links followed; a stamp that does not exist when nothing can
    // be found there.
    static FileStamp of(const QByteArray& encodedPath);
    // The stamp of an open file.
    static FileStamp ofOpen(int fd);

    // Whether both stamps are of one file, whatever was written to it meanwhile: the same
    // device and inode. A file that took the other's name since is not the same.
    bool sameFile(const FileStamp& other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode;
    }

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

}  // namespace qx
