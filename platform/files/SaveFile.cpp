#include "SaveFile.h"

#include "platform/Error.h"
#include "platform/ErrorReport.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <ctime>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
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
    case EFBIG: return err::DiskFull;
    default: return err::DeviceIOError;
    }
}

long accessErrorNumber(int error, long fallback)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return err::PermissionDenied;
    case ENOENT:
    case ENOTDIR: return err::PathNotFound;
    case ENOSPC:
    case EDQUOT: return err::DiskFull;
    default: return fallback;
    }
}

QString parentOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// This boot of this machine, as the kernel names it: twelve hex digits of its boot id,
// zeros where it cannot be read (every name is then taken as another machine's).
const QByteArray& bootId()
{
    static const QByteArray id = [] {
        QByteArray digits;
        const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char text[64] = {};
            const ssize_t n = ::read(fd, text, sizeof text - 1);
            ::close(fd);
            for (ssize_t i = 0; i < n && digits.size() < 12; ++i) {
                const char c = text[i];
                if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                    digits.append(c);
            }
        }
        return digits.size() == 12 ? digits : QByteArray(12, '0');
    }();
    return id;
}

constexpr char kUnknownBoot[] = "000000000000";

// The hidden name of a new file: the final name (cut short where it is long, so that the
// whole stays a legal name), then who writes it. `random`: six characters, or "XXXXXX"
// for mkostemp to fill in.
QByteArray hiddenName(const QString& finalPath, const QByteArray& random)
{
    const QFileInfo info(finalPath);
    QByteArray name = QFile::encodeName(info.fileName());
    if (name.size() > 160) {
        qsizetype cut = 160;
        while (cut > 0 && (static_cast<unsigned char>(name.at(cut)) & 0xC0) == 0x80)
            --cut;  // not inside a character
        name.truncate(cut);
    }
    return QFile::encodeName(info.absolutePath()) + "/." + name + ".qxtmp-" + QByteArray::number(::getpid()) + '-'
        + bootId() + '-' + random;
}

QByteArray randomSuffix()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, '0');
    for (char& c : suffix)
        c = kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))];
    return suffix;
}

// Whether a link can be made to an open unnamed file: through its entry under /proc,
// which every Linux system mounts but a bare container may not.
bool unnamedFilesCanBeLinked()
{
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    return can;
}

void note(const char* what, const QByteArray& name)
{
    qCDebug(lcSwallowed).noquote() << "SaveFile::removeLeftovers" << what << QFile::decodeName(name);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Whether the process that wrote a hidden name is known to have ended: it ran on this
// boot of this machine and is there no more. A process of that number that lives may be
// another one; its file waits until the number is free or the file idle.
bool writerEnded(qint64 pid, const QByteArray& boot)
{
    if (boot != bootId() || boot == kUnknownBoot || pid <= 0 || pid == ::getpid())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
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

    // The file keeps the permissions of the one it replaces; a new one gets the usual.
    mode_t mode = 0;
    if (::stat(target.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    const QString folder = parentOf(path_);
    removeLeftovers(folder);

    // In the final name's folder, so that it is linked in on the same file system.
    int fd = -1;
    if (unnamedFilesCanBeLinked()) {
        fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        // A file system without unnamed files says so in one of three ways.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw fileError(accessErrorNumber(errno, err::PathFileAccessError), path_);
    }
    unnamed_ = fd >= 0;
    if (!unnamed_) {
        // Created exclusively, so that nothing else can stand in its place.
        QByteArray pattern = hiddenName(path_, "XXXXXX");
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            throw fileError(accessErrorNumber(errno, err::PathFileAccessError), path_);
        temp_ = pattern;
    }
    fd_ = fd;
    // Held while the save lasts, and by whatever name the file has: the sign to another
    // program clearing leftovers that this one is in use.
    ::flock(fd_, LOCK_EX | LOCK_NB);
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

FileStamp SaveFile::commit()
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
    const FileStamp written = FileStamp::ofOpen(fd_);
    if (unnamed_) {
        linkInPlace();
    } else {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            const int error = errno;
            cancel();
            throw fileError(writeErrorNumber(error), path_);
        }
        if (::rename(temp_.constData(), QFile::encodeName(path_).constData()) != 0)
            fail(errno, err::PathFileAccessError);
        temp_.clear();
    }

    // The new name itself is on the disk once the folder is; a failure here loses nothing.
    const int folder = ::open(QFile::encodeName(parentOf(path_)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return written;
}

void SaveFile::linkInPlace()
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    const QByteArray target = QFile::encodeName(path_);
    // Where nothing stands at the final name the file takes it in one step; the link
    // fails rather than replace a file that came meanwhile.
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST)
            fail(errno, err::PathFileAccessError);
        // A link cannot replace a file: the new one gets a hidden name of its own first,
        // which a rename then moves over the old one in one step.
        for (int attempt = 0; temp_.isEmpty(); ++attempt) {
            const QByteArray hidden = hiddenName(path_, randomSuffix());
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, hidden.constData(), AT_SYMLINK_FOLLOW) == 0)
                temp_ = hidden;
            else if (errno != EEXIST || attempt == 100)
                fail(errno, err::PathFileAccessError);
        }
        if (::rename(temp_.constData(), target.constData()) != 0)
            fail(errno, err::PathFileAccessError);
        temp_.clear();
    }
    // The file is whole on the disk and in place: closing it now cannot lose it.
    ::close(fd_);
    fd_ = -1;
}

void SaveFile::cancel()
{
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);  // an unnamed file goes with it
        fd_ = -1;
    }
}

void SaveFile::removeLeftovers(const QString& folder, std::chrono::seconds idle)
{
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.qxtmp-([0-9]+)-([0-9a-f]{12})-[A-Za-z0-9]{6}$"));
    // The temporary files of 1.0.0's first builds: mkostemp's six characters; six
    // lower-case letters alone are more likely a word.
    static const QRegularExpression earlier(QStringLiteral("^\\.(.+)\\.(?![a-z]{6}$)[A-Za-z0-9]{6}$"));
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir) {
        note("cannot list", QFile::encodeName(folder));
        return;
    }
    const int dirFd = ::dirfd(dir.get());
    const time_t now = ::time(nullptr);
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                note("stopped listing", QFile::encodeName(folder));
            return;
        }
        const QByteArray name(entry->d_name);
        if (!name.startsWith('.') || name == "." || name == "..")
            continue;
        const QString text = QFile::decodeName(name);
        const QRegularExpressionMatch own = ours.match(text);
        const QRegularExpressionMatch old = own.hasMatch() ? QRegularExpressionMatch() : earlier.match(text);
        if (!own.hasMatch() && !old.hasMatch())
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const bool isIdle = now - st.st_mtim.tv_sec >= idle.count();
        bool ended = false;
        if (own.hasMatch()) {
            const QByteArray boot = own.captured(2).toLatin1();
            const bool elsewhere = boot != bootId() || boot == kUnknownBoot;
            ended = writerEnded(own.captured(1).toLongLong(), boot) || (elsewhere && isIdle);
        } else {
            // Only beside the file it was a copy of: a hidden name of that shape alone is
            // nothing to go by.
            struct stat original {};
            ended = isIdle && ::fstatat(dirFd, QFile::encodeName(old.captured(1)).constData(), &original, 0) == 0;
        }
        if (!ended)
            continue;
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            note("cannot open", name);
            continue;
        }
        // A save under way holds its file locked: that one is no leftover, whatever
        // its name says.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        if (::unlinkat(dirFd, name.constData(), 0) != 0)
            note("cannot remove", name);
        ::close(fd);
    }
}

}  // namespace qx
