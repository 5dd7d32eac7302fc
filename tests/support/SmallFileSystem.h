#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qx::test {

// A real, small file system (a tmpfs) mounted on a scratch folder for one test, so that
// writes meet a full disk as a user's would. Mounting needs the superuser (as in CI);
// where the machine does not allow it, mounted() is false and the test skips.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        mounted_ = dir_.isValid()
            && ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData())
                == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // The mount point, ending with "/".
    QString path() const { return dir_.path() + QLatin1Char('/'); }

    // Takes all free space but about `leave` bytes (whole pages) with a filler file.
    void fill(qint64 leave)
    {
        const QByteArray filler = QFile::encodeName(path() + QStringLiteral(".filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        const QByteArray page(4096, 'f');
        while (::write(fd, page.constData(), page.size()) > 0) {}
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (::ftruncate(fd, size > leave ? size - leave : 0) != 0) {}
        ::close(fd);
    }
    qint64 freeBytes() const
    {
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(dir_.path()).constData(), &st) != 0)
            return -1;
        return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

}  // namespace qx::test
