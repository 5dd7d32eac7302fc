// Every file the library writes is replaced whole or not at all: a write that fails (on a
// full disk or wherever) or a sync that fails leaves the old file byte for byte and
// raises the error. The new file has no name until it is whole; where the file system
// takes no unnamed file it has a hidden one, and either way nothing stays of it after a
// failure. A save clears its folder of what saves of programs that ended left there.
#include "platform/Error.h"
#include "platform/files/FileSystem.h"
#include "platform/xml/Xml.h"

#include "support/ErrorNumber.h"
#include "support/FailingSync.h"
#include "support/FileSizeLimit.h"
#include "support/Permissions.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/UnnamedFiles.h"

#include "platform/files/SaveFile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using qx::test::errorNumberOf;

namespace qx {
namespace {

// An XML document of about `size` bytes.
QByteArray documentOfSize(qsizetype size, char fill)
{
    return "<?xml version=\"1.0\"?>\n<QX_Master><QX_Books><!-- " + QByteArray(size, fill)
        + " --></QX_Books></QX_Master>\n";
}

struct Writer {
    const char* name;
    std::function<void(const QString& path, const QByteArray& content)> save;
};

const Writer kWriters[] = {
    {"xml document",
     [](const QString& path, const QByteArray& content) {
         xml::Document doc;
         ASSERT_TRUE(doc.loadXml(content));
         doc.save(path);
     }},
    {"text file", [](const QString& path, const QByteArray& content) { FileSystem().CreateTextFile(path, content); }},
};

// Whatever is in the folder, hidden files included (a new file left behind would be).
QStringList everything(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The two ways a save goes: its new file unnamed until it is whole, or, on a file system
// that takes no unnamed file, under a hidden name.
struct Way {
    const char* name;
    bool refuseUnnamed;
};
const Way kWays[] = {{"unnamed new file", false}, {"hidden new file", true}};

// Unnamed files refused for a scope when the way says so.
struct WayScope {
    explicit WayScope(const Way& way)
    {
        if (way.refuseUnnamed)
            refused.emplace();
    }
    std::optional<test::RefusedUnnamedFiles> refused;
};

// Whether the folder's file system takes unnamed files at all.
bool takesUnnamedFiles(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

TEST(SaveFile, AFailedWriteKeepsTheOldFile)
{
    const QByteArray old = documentOfSize(600, 'o');
    const struct {
        const char* what;
        qsizetype size;  // of the new content
        rlim_t limit;    // the largest file a write may make
        int syncError;   // what the sync of the file fails with (0: nothing)
        long number;
    } cases[] = {
        // Smaller than any buffer: only the last flush meets the failure.
        {"small", 3000, 1024, 0, err::DiskFull},
        // Larger than any buffer: a write on the way meets it.
        {"large", 400000, 64 * 1024, 0, err::DiskFull},
        // Every write taken, the blocks refused when they go to the disk.
        {"sync fails, EIO", 3000, RLIM_INFINITY, EIO, err::DeviceIOError},
        {"sync fails, ENOSPC", 3000, RLIM_INFINITY, ENOSPC, err::DiskFull},
    };
    for (const Way& way : kWays) {
        for (const Writer& writer : kWriters) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(way.name) + ", " + writer.name + ", " + c.what);
                test::TempDir dir;
                const QString path = dir.write(QStringLiteral("QX_TOC.xml"), old);
                long number = 0;
                QString description;
                {
                    const WayScope scope(way);
                    const test::FileSizeLimit fullDisk(c.limit);
                    const test::FailingSync sync(c.syncError);
                    number = errorNumberOf([&] { writer.save(path, documentOfSize(c.size, 'n')); }, &description);
                }
                EXPECT_EQ(number, c.number);
                // The box that shows it names the file.
                EXPECT_EQ(description, classicDescription(c.number) + QStringLiteral(": ") + path);
                EXPECT_EQ(test::TempDir::read(path), old);
                EXPECT_EQ(everything(dir.path()), QStringList{QStringLiteral("QX_TOC.xml")});
            }
        }
    }
}

TEST(SaveFile, AFullFileSystemKeepsTheOldFile)
{
    test::SmallFileSystem disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "this machine does not let the test mount a small file system";
    const QByteArray old = documentOfSize(6000, 'o');
    const QString path = disk.path() + QStringLiteral("QX_TOC.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    }
    // 4 to 16 KB free, as on the disk where favourites were lost.
    for (const qint64 leave : {4096, 16384}) {
        disk.fill(leave);
        ASSERT_LE(disk.freeBytes(), leave + 4096);
        for (const Way& way : kWays) {
            for (const Writer& writer : kWriters) {
                // Just too large for the room left (for 4 KB that is still within a write
                // buffer), and well beyond it.
                for (const qsizetype size : {qsizetype(leave + 8000), qsizetype(40000)}) {
                    SCOPED_TRACE(std::string(way.name) + ", " + writer.name + ", free "
                                 + std::to_string(disk.freeBytes()) + ", size " + std::to_string(size));
                    const WayScope scope(way);
                    EXPECT_EQ(errorNumberOf([&] { writer.save(path, documentOfSize(size, 'n')); }), err::DiskFull);
                    EXPECT_EQ(test::TempDir::read(path), old);
                    EXPECT_EQ(everything(disk.path()),
                              QStringList({QStringLiteral(".filler"), QStringLiteral("QX_TOC.xml")}));
                }
            }
        }
        QFile::remove(disk.path() + QStringLiteral(".filler"));
    }
    // With room again, the same save goes through.
    kWriters[0].save(path, documentOfSize(40000, 'n'));
    EXPECT_TRUE(test::TempDir::read(path).contains(QByteArray(40000, 'n')));
}

// While a save writes, its new file is nowhere to be seen (or, where the file system
// takes no unnamed file, under one hidden name); once committed, the final name holds the
// new content, as a file, whatever stood there (nothing, a file, a link), and nothing else
// is left.
TEST(SaveFile, TheNewFileHasNoNameUntilItIsWhole)
{
    const struct {
        const char* what;
        std::function<void(const test::TempDir& dir)> before;  // what stands at the final name
    } cases[] = {
        {"nothing", [](const test::TempDir&) {}},
        {"a file", [](const test::TempDir& dir) { dir.write(QStringLiteral("QX_TOC.xml"), "old"); }},
        {"a link",
         [](const test::TempDir& dir) {
             dir.write(QStringLiteral("elsewhere.xml"), "elsewhere");
             QFile::link(dir.file(QStringLiteral("elsewhere.xml")), dir.file(QStringLiteral("QX_TOC.xml")));
         }},
    };
    for (const Way& way : kWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.what + " at the final name");
            test::TempDir dir;
            if (!way.refuseUnnamed && !takesUnnamedFiles(dir.path()))
                continue;  // the temporary folder's file system takes none: the other way only
            c.before(dir);
            const QStringList there = everything(dir.path());
            const QString path = dir.file(QStringLiteral("QX_TOC.xml"));
            const WayScope scope(way);
            SaveFile file(path);
            file.open();
            ASSERT_TRUE(file.write(QByteArray("new")));
            EXPECT_EQ(file.unnamed(), !way.refuseUnnamed);
            const QStringList meanwhile = everything(dir.path());
            if (way.refuseUnnamed) {
                ASSERT_EQ(meanwhile.size(), there.size() + 1);
                const QStringList hidden = meanwhile.filter(QRegularExpression(
                    QStringLiteral("^\\.QX_TOC\\.xml\\.qxtmp-%1-[0-9a-f]{12}-[A-Za-z0-9]{6}$").arg(::getpid())));
                EXPECT_EQ(hidden.size(), 1) << meanwhile.join(QLatin1Char(' ')).toStdString();
            } else {
                EXPECT_EQ(meanwhile, there);
            }
            file.commit();
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            EXPECT_EQ(test::TempDir::read(path), "new");
            QStringList after = there;
            if (!after.contains(QStringLiteral("QX_TOC.xml")))
                after = QStringList({QStringLiteral("QX_TOC.xml")}) + after;
            after.sort();
            EXPECT_EQ(everything(dir.path()), after);
            if (QLatin1String(c.what) == QLatin1String("a link")) {
                EXPECT_EQ(test::TempDir::read(dir.file(QStringLiteral("elsewhere.xml"))), "elsewhere");
            }
        }
    }
}

// A name near the longest a file system takes, in a script of several bytes a character,
// is saved both ways, in place of a file and where there was none: the hidden name is cut
// short, between characters.
TEST(SaveFile, ALongNameInAnyScriptIsSavedBothWays)
{
    const QString name = QString(80, QChar(0x20AC)) + QStringLiteral(".xml");  // 244 bytes
    for (const Way& way : kWays) {
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (replacing ? ", replacing a file" : ", a new file"));
            test::TempDir dir;
            if (replacing)
                dir.write(name, "old");
            const WayScope scope(way);
            FileSystem().CreateTextFile(dir.file(name), "new");
            EXPECT_EQ(test::TempDir::read(dir.file(name)), "new");
            EXPECT_EQ(everything(dir.path()), QStringList{name});
        }
    }
}

// The hidden files that saves left in a folder are removed by the next save there when
// the program that wrote them has ended (on this machine: its process is gone; from
// another machine or boot: nobody has written to it for an hour), and a save's
// temporary file of 1.0.0's first builds beside its file when it is as old; everything else
// stays, a file some program holds locked above all, and one of a program that runs
// under another user, whom this one may not signal.
void expectLeftoversOfEndedProgramsCleared()
{
    test::TempDir dir;
    QByteArray boot = test::TempDir::read(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    boot.replace("-", "");
    boot = boot.left(12);
    ASSERT_EQ(boot.size(), 12);
    const QByteArray otherBoot = boot == "0123456789ab" ? "ba9876543210" : "0123456789ab";
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const auto ours = [](qint64 pid, const QByteArray& bootId) {
        return QStringLiteral(".QX_TOC.xml.qxtmp-%1-%2-Ab3xYz").arg(pid).arg(QString::fromLatin1(bootId));
    };
    const struct {
        QString name;
        bool idle;    // nobody has written to it for two hours
        bool locked;  // a program holds it locked
        bool removed;
    } cases[] = {
        {ours(endedPid, boot), false, false, true},
        {ours(endedPid, boot).replace(QStringLiteral("QX_TOC"), QStringLiteral("QXUB1")), false, false, true},
        {ours(endedPid, boot).replace(QStringLiteral("-Ab3xYz"), QStringLiteral("-Q9rT2w")), false, true, false},
        {ours(::getpid(), boot), true, false, false},
        {ours(::getppid(), boot), true, false, false},
        {ours(1, boot), true, false, false},  // alive, and the superuser's
        {ours(endedPid, otherBoot), false, false, false},
        {ours(endedPid, otherBoot).replace(QStringLiteral("-Ab3xYz"), QStringLiteral("-Kk8sPe")), true, false, true},
        {QStringLiteral(".QX_TOC.xml.Ztougf"), true, false, true},
        {QStringLiteral(".QX_TOC.xml.Ln0jss"), false, false, false},
        {QStringLiteral(".QX_TOC.xml.backup"), true, false, false},
        {QStringLiteral(".Gone.xml.Ztougf"), true, false, false},
        {QStringLiteral(".hidden"), true, false, false},
    };
    dir.write(QStringLiteral("QX_TOC.xml"), "old");
    QList<int> locks;
    for (const auto& c : cases) {
        const QString path = dir.write(c.name, "left");
        if (c.idle) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(
                file.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
        }
        if (c.locked) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks << fd;
        }
    }
    dir.mkdir(ours(endedPid, boot).replace(QStringLiteral("-Ab3xYz"), QStringLiteral("-Fo1der")));

    FileSystem().CreateTextFile(dir.file(QStringLiteral("QX_TOC.xml")), "new");
    for (const auto& c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.file(c.name)), !c.removed) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(dir.file(ours(endedPid, boot).replace(QStringLiteral("-Ab3xYz"), QStringLiteral("-Fo1der"))))
                    .isDir());
    EXPECT_EQ(test::TempDir::read(dir.file(QStringLiteral("QX_TOC.xml"))), "new");
    for (const int fd : locks)
        ::close(fd);
}

TEST(SaveFile, ASaveClearsTheLeftoversOfProgramsThatEnded)
{
    expectLeftoversOfEndedProgramsCleared();
}

// As a user who may not signal the processes of others: a writer that lives under
// another user is no writer that ended.
TEST(SaveFilePermissions, ASaveKeepsTheLeftoversOfAnotherUsersLiveProgram)
{
    if (!test::permissionsBind())
        GTEST_SKIP() << test::kPermissionsRunAsUser;
    expectLeftoversOfEndedProgramsCleared();
}

}  // namespace
}  // namespace qx
