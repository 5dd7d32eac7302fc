#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>

#include <sys/mount.h>
#include <sys/stat.h>

namespace qx::test {

// A folder covered for one test by the project's latency file system (bench/latencyfs.cpp,
// a read-only passthrough in user space, through FUSE): what the program meets where the
// folder is a network share. Its files stay where they are and are read through the
// mount. Where FUSE or the file system is missing, mounted() is false and whyNot() says
// why, for the test's skip.
class LatencyShare {
public:
    explicit LatencyShare(const QString& folder, double delayMs = 0) : folder_(QFileInfo(folder).canonicalFilePath())
    {
#ifdef QX_LATENCYFS
        struct stat fuse {};
        if (::stat("/dev/fuse", &fuse) != 0 || !S_ISCHR(fuse.st_mode)) {
            why_ = QStringLiteral("no /dev/fuse: FUSE file systems cannot be mounted here");
            return;
        }
        const QString program = QStringLiteral(QX_LATENCYFS);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, {QString::number(delayMs), folder_, folder_});
        if (!process_.waitForStarted()) {
            why_ = program + QStringLiteral(" does not start: ") + process_.errorString();
            return;
        }
        const QDeadlineTimer deadline(10000);
        while (!isMounted()) {
            if (process_.state() != QProcess::Running || deadline.hasExpired()) {
                process_.kill();
                process_.waitForFinished();
                why_ = QStringLiteral("the latency file system could not be mounted on ") + folder_
                    + QStringLiteral(": ") + QString::fromLocal8Bit(process_.readAll()).trimmed();
                return;
            }
            QThread::msleep(20);
        }
        mounted_ = true;
#else
        why_ = QStringLiteral("the latency file system is not built here (libfuse 3 is missing, or a sanitizer build)");
#endif
    }
    ~LatencyShare()
    {
        if (!mounted_)
            return;
        // Told to stop, the file system unmounts itself; one still busy is detached.
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
        if (isMounted())
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    }
    LatencyShare(const LatencyShare&) = delete;
    LatencyShare& operator=(const LatencyShare&) = delete;

    bool mounted() const
    {
        return mounted_;
    }
    const QString& whyNot() const
    {
        return why_;
    }

private:
    // Whether the folder is a mount point of the latency file system (as the kernel lists
    // it, not as the program under test would tell it).
    bool isMounted() const
    {
        QFile mounts(QStringLiteral("/proc/self/mountinfo"));
        if (!mounts.open(QIODevice::ReadOnly))
            return false;
        const QByteArray point = QFile::encodeName(folder_);
        for (const QByteArray& line : mounts.readAll().split('\n')) {
            // "<id> <parent> <major:minor> <root> <mount point> ... - <type> <source> ..."
            const QList<QByteArray> fields = line.split(' ');
            const qsizetype dash = fields.indexOf(QByteArrayLiteral("-"));
            if (fields.size() > 4 && dash > 0 && dash + 1 < fields.size() && fields[4] == point
                && fields[dash + 1] == "fuse.latency")
                return true;
        }
        return false;
    }

    QString folder_;
    QProcess process_;
    bool mounted_ = false;
    QString why_;
};

}  // namespace qx::test
