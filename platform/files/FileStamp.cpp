#include "FileStamp.h"

#include <sys/stat.h>

namespace qx {

FileStamp FileStamp::of(const QByteArray& encodedPath)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(encodedPath.constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.kind = S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedSeconds = st.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = st.st_mtim.tv_nsec;
    stamp.changedSeconds = st.st_ctim.tv_sec;
    stamp.changedNanoseconds = st.st_ctim.tv_nsec;
    return stamp;
}

}  // namespace qx
