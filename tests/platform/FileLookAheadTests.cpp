#include "platform/files/FileLookAhead.h"
#include "platform/files/FileSystem.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

bool operator==(const FileSystem::Entry& a, const FileSystem::Entry& b)
{
    return a.hostPath == b.hostPath && a.shownPath == b.shownPath && a.isFile == b.isFile && a.isFolder == b.isFolder;
}

// Tests made ahead answer as the test itself does, in whatever order they finish.
TEST(FileLookAhead, ResultsAreThoseOfTheTestsThemselves)
{
    test::TempDir dir;
    QStringList paths;
    for (int i = 0; i < 200; ++i) {
        const QString name = QStringLiteral("docs/page%1.htm").arg(i);
        if (i % 7 != 0)
            dir.write(name, "x");
        paths << dir.path() + (i % 3 == 0 ? name.toUpper() : name);
    }
    paths << dir.file(QStringLiteral("docs")) << QStringLiteral("https://host/x.htm") << QString();
    paths << paths.first() << paths.at(5);  // asked for twice

    const FileSystem files;
    FileLookAhead ahead(files, 8);
    for (const QString& path : paths)
        ahead.queue(path);
    for (const QString& path : paths) {
        const std::optional<FileSystem::Entry> entry = ahead.take(path);
        ASSERT_TRUE(entry.has_value()) << path.toStdString();
        EXPECT_TRUE(*entry == files.find(path)) << path.toStdString();
    }
    // Taken as often as queued, a path is gone; one never queued is the caller's to test.
    EXPECT_FALSE(ahead.take(paths.first()).has_value());
    EXPECT_FALSE(ahead.take(dir.file(QStringLiteral("other.htm"))).has_value());
}

// Left with work queued, it stops without waiting for that work.
TEST(FileLookAhead, StopsWithWorkQueued)
{
    test::TempDir dir;
    FileLookAhead ahead(FileSystem(), 2);
    for (int i = 0; i < 2000; ++i)
        ahead.queue(dir.file(QStringLiteral("p%1").arg(i)));
}

}  // namespace
}  // namespace qx
