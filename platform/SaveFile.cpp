#include "SaveFile.h"

#include "Error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

// What a failed write or sync means to the user.
long writeErrorNumber(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return err::DiskFull;
    default:
        return err::DeviceIOError;
    }
}

long accessErrorNumber(int error, long fallback)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return err::PermissionDenied;
    case ENOENT:
    case ENOTDIR:
        return err::PathNotFound;
    case ENOSPC:
    case EDQUOT:
        return err::DiskFull;
    default:
        return fallback;
    }
}

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

}  // namespace

SaveFile::SaveFile(QString hostPath) : path_(std::move(hostPath)) {}

SaveFile::~SaveFile()
{
    cancel();
}

void SaveFile::fail(int error, long fallback)
{
    cancel();
    throw fileError(accessErrorNumber(error, fallback), path_);
}

void SaveFile::open()
{
    cancel();
    writeError_ = 0;
    if (path_.isEmpty() || !QFileInfo(parentOf(path_)).isDir())
        throw fileError(err::PathNotFound, path_);
    const QByteArray target = QFile::encodeName(path_);
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw fileError(err::PathFileAccessError, path_);
        if (S_ISREG(st.st_mode) && ::access(target.constData(), W_OK) != 0)
            throw fileError(err::PermissionDenied, path_);
    }

    // Beside the final name, so that the rename stays on one file system; hidden, and
    // created exclusively, so that nothing else can stand in its place.
    const QFileInfo info(path_);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw fileError(accessErrorNumber(errno, err::PathFileAccessError), path_);
    fd_ = fd;
    temp_ = QFile::decodeName(pattern);

    // The file keeps the permissions of the one it replaces; a new one gets the usual.
    mode_t mode = 0;
    if (::stat(target.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
}

bool SaveFile::write(const char* data, qint64 size)
{
    if (fd_ < 0 || writeError_ != 0)
        return false;
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            writeError_ = errno;
            return false;
        }
        if (written == 0) {
            writeError_ = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

void SaveFile::commit()
{
    if (fd_ < 0)
        throw fileError(err::PathFileAccessError, path_);
    if (writeError_ != 0) {
        const int error = writeError_;
        cancel();
        throw fileError(writeErrorNumber(error), path_);
    }
    // The data must be on the disk before the name points at it: a file system that
    // accepts the writes may still refuse the blocks when it syncs them.
    if (::fsync(fd_) != 0) {
        const int error = errno;
        cancel();
        throw fileError(writeErrorNumber(error), path_);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        cancel();
        throw fileError(writeErrorNumber(error), path_);
    }
    if (::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(path_).constData()) != 0)
        fail(errno, err::PathFileAccessError);
    temp_.clear();

    // The rename itself is on the disk once the folder is; a failure here loses nothing.
    const int folder = ::open(QFile::encodeName(parentOf(path_)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void SaveFile::cancel()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(QFile::encodeName(temp_).constData());
        temp_.clear();
    }
}

}  // namespace qx
