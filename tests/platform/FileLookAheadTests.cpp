#include "platform/files/FileLookAhead.h"
#include "platform/files/FileSystem.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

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

// A share that answers some names and never others: the tests it leaves unanswered are
// given up after the timeout, the others answer as ever, and the end does not wait for
// the share either.
TEST(FileLookAhead, ATestTheShareDoesNotAnswerIsGivenUpAfterTheTimeout)
{
    // Released only after the object is gone, as a share that comes back much later.
    struct Share {
        std::mutex mutex;
        std::condition_variable back;
        bool answering = false;
    };
    const auto share = std::make_shared<Share>();
    const auto look = [share](const QString& path) {
        if (path.contains(QLatin1String("hangs"))) {
            std::unique_lock lock(share->mutex);
            share->back.wait(lock, [&] { return share->answering; });
        }
        FileSystem::Entry entry;
        entry.hostPath = entry.shownPath = path;
        entry.isFile = true;
        return entry;
    };
    const auto timeout = std::chrono::milliseconds(200);
    QStringList paths;
    for (int i = 0; i < 40; ++i)
        paths << (i % 4 == 1 ? QStringLiteral("/share/hangs%1.htm") : QStringLiteral("/share/page%1.htm")).arg(i);

    const auto start = std::chrono::steady_clock::now();
    {
        // Two threads: ten names that hang would hold both for good without a stand-in.
        FileLookAhead ahead(look, 2, timeout);
        for (const QString& path : paths)
            ahead.queue(path);
        for (const QString& path : paths) {
            const std::optional<FileSystem::Entry> entry = ahead.take(path);
            ASSERT_TRUE(entry.has_value());
            const bool hangs = path.contains(QLatin1String("hangs"));
            EXPECT_EQ(entry->isFile, !hangs) << path.toStdString();
            EXPECT_EQ(entry->error, hangs ? ETIMEDOUT : 0) << path.toStdString();
            EXPECT_EQ(entry->shownPath, path);
        }
    }
    // Each name that hangs costs one timeout at most, not one for each name behind it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, timeout * 10 + std::chrono::seconds(2));
    {
        const std::lock_guard lock(share->mutex);
        share->answering = true;
    }
    share->back.notify_all();
}

}  // namespace
}  // namespace qx
