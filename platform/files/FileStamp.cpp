/*
 * Fills a FileStamp from stat() on a path, links followed, or from fstat() on an open descriptor.
 * Both share one conversion, and a failed look returns the default stamp, which does not exist.
 */
#include "FileStamp.h"

#include <sys/stat.h>

namespace qx {

namespace {

FileStamp stampOf(const struct stat& st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.kind = S_ISREG(st.st_mode) ? FileStamp::Kind::File
        : S_ISDIR(st.st_mode)        ? FileStamp::Kind::Folder
                                     : FileStamp::Kind::Other;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // The nanoseconds are kept so that two writes within the same second still give different
    // stamps.
    stamp.modifiedSeconds = st.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = st.st_mtim.tv_nsec;
    stamp.changedSeconds = st.st_ctim.tv_sec;
    stamp.changedNanoseconds = st.st_ctim.tv_nsec;
    return stamp;
}

}  // namespace

FileStamp FileStamp::of(const QByteArray& encodedPath)
{
    struct stat st {};
    return ::stat(encodedPath.constData(), &st) == 0 ? stampOf(st) : FileStamp();
}

FileStamp FileStamp::ofOpen(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? stampOf(st) : FileStamp();
}

}  // namespace qx
