// Every file the library writes is replaced whole or not at all: a write that fails (on a
// full disk or wherever) or a sync that fails leaves the old file byte for byte and
// raises the error.
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Xml.h"

#include "support/ErrorNumber.h"
#include "support/FailingSync.h"
#include "support/FileSizeLimit.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using qx::test::errorNumberOf;

namespace qx {
namespace {

// An XML document of about `size` bytes.
QByteArray documentOfSize(qsizetype size, char fill)
{
    return "<?xml version=\"1.0\"?>\n<QX_Master><QX_Books><!-- " + QByteArray(size, fill) +
           " --></QX_Books></QX_Master>\n";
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
    for (const Writer& writer : kWriters) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.what);
            test::TempDir dir;
            const QString path = dir.write(QStringLiteral("QX_TOC.xml"), old);
            long number = 0;
            QString description;
            {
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
        for (const Writer& writer : kWriters) {
            // Just too large for the room left (for 4 KB that is still within a write
            // buffer), and well beyond it.
            for (const qsizetype size : {qsizetype(leave + 8000), qsizetype(40000)}) {
                SCOPED_TRACE(std::string(writer.name) + ", free " + std::to_string(disk.freeBytes()) + ", size " +
                             std::to_string(size));
                EXPECT_EQ(errorNumberOf([&] { writer.save(path, documentOfSize(size, 'n')); }), err::DiskFull);
                EXPECT_EQ(test::TempDir::read(path), old);
                EXPECT_EQ(everything(disk.path()),
                          QStringList({QStringLiteral(".filler"), QStringLiteral("QX_TOC.xml")}));
            }
        }
        QFile::remove(disk.path() + QStringLiteral(".filler"));
    }
    // With room again, the same save goes through.
    kWriters[0].save(path, documentOfSize(40000, 'n'));
    EXPECT_TRUE(test::TempDir::read(path).contains(QByteArray(40000, 'n')));
}

}  // namespace
}  // namespace qx
