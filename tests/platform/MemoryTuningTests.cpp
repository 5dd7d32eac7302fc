// The allocator tuning must take effect where the C library has the setting: small blocks
// freed afterwards no longer wait in glibc's fast bins, and threads started afterwards
// share the main arena. It lasts as long as its object: afterwards the allocator works
// as before, and the memory freed meanwhile has gone back to the system.
#include "platform/process/MemoryTuning.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace qx {
namespace {

#if defined(__GLIBC__) && defined(M_MXFAST)

// Fast-bin blocks that freeing many small blocks (more than the per-thread cache holds)
// on this thread adds. Counted as a difference: the count covers every arena, and other
// tests' threads may have left blocks in theirs.
size_t fastBinBlocksAfterFreeingSmallBlocks()
{
    std::vector<void*> blocks(256);
    for (void*& block : blocks)
        block = std::malloc(40);
    const size_t before = mallinfo2().smblks;
    for (void* block : blocks)
        std::free(block);
    return mallinfo2().smblks - before;
}

// A sanitizer brings its own allocator, which has no fast bins to turn off.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
constexpr bool kOwnAllocator = __has_feature(address_sanitizer) || __has_feature(memory_sanitizer);
#else
constexpr bool kOwnAllocator = false;
#endif

// Whether a block a new thread allocates comes from the main arena, whose memory lies
// below the program break (the others are mapped elsewhere).
bool newThreadAllocatesFromTheMainArena()
{
    bool below = false;
    std::thread([&] {
        void* block = std::malloc(1000);
        below = reinterpret_cast<std::uintptr_t>(block) < reinterpret_cast<std::uintptr_t>(::sbrk(0));
        std::free(block);
    }).join();
    return below;
}

TEST(MemoryTuningTests, FastBinsAreOffAfterTuning)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "a sanitizer's allocator has nothing to tune";
    const MemoryTuning tuning;
    ASSERT_TRUE(tuning.tuned());
    EXPECT_EQ(fastBinBlocksAfterFreeingSmallBlocks(), 0u);

    // Threads started afterwards share the main arena.
    EXPECT_TRUE(newThreadAllocatesFromTheMainArena());
}

// The flags of the mappings that hold the given address range, from /proc/self/smaps.
QStringList flagsOfMappingsWithin(std::uintptr_t from, std::uintptr_t to)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList flags;
    bool inside = false;
    const QList<QByteArray> lines = smaps.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        if (dash > 0 && space > dash && line.left(dash).toULongLong(nullptr, 16) != 0) {
            const std::uintptr_t start = line.left(dash).toULongLong(nullptr, 16);
            const std::uintptr_t end = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
            inside = start < to && end > from;
        } else if (inside && line.startsWith("VmFlags:")) {
            flags << QString::fromLatin1(line.mid(8).trimmed());
        }
    }
    return flags;
}

// A large document's memory grows the heap in steps that the kernel is asked to back with
// huge pages: one fault for 2 MB rather than 512.
TEST(MemoryTuningTests, TheHeapGrowsInStepsAdvisedForHugePages)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "a sanitizer's allocator keeps no heap of its own";
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    const MemoryTuning tuning;
    ASSERT_TRUE(tuning.tuned());
    const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    std::vector<void*> blocks(16 * 1024);
    for (void*& block : blocks) {
        block = std::malloc(2000);
        adviseHeapGrowth();
    }
    const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    // In steps: far fewer than the 128 KB ones glibc takes by default.
    EXPECT_GE(after - before, std::uintptr_t(8) * 1024 * 1024);
    const QStringList flags = flagsOfMappingsWithin(before + 2 * 1024 * 1024, after);
    EXPECT_FALSE(flags.isEmpty());
    for (const QString& mapping : flags)
        EXPECT_TRUE(mapping.split(QLatin1Char(' ')).contains(QStringLiteral("hg"))) << mapping.toStdString();
    for (void* block : blocks)
        std::free(block);
}

// Anonymous memory this process holds, in kilobytes.
qint64 residentAnonymousKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The memory of a large run, freed below a block still in use (as the window's own
// blocks made during a run keep it), goes back to the system when the run's tuning ends,
// and the allocator has its fast bins again.
TEST(MemoryTuningTests, TheTuningEndsWithItsScopeAndTheFreedMemoryGoesBack)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "a sanitizer's allocator keeps no heap of its own";
    constexpr size_t kBlock = 4000;
    constexpr size_t kBlocks = 16 * 1024;  // 64 MB
    void* kept = nullptr;
    qint64 held = 0;
    {
        const MemoryTuning tuning;
        ASSERT_TRUE(tuning.tuned());
        EXPECT_TRUE(MemoryTuning::inForce());
        std::vector<void*> blocks(kBlocks);
        for (void*& block : blocks) {
            block = std::malloc(kBlock);
            std::memset(block, 1, kBlock);
        }
        kept = std::malloc(kBlock);
        for (void* block : blocks)
            std::free(block);
        held = residentAnonymousKb();
    }
    const qint64 after = residentAnonymousKb();
    std::free(kept);
    EXPECT_FALSE(MemoryTuning::inForce());
    EXPECT_GE(held - after, qint64(32) * 1024) << "held " << held << " KB, then " << after << " KB";
    EXPECT_GT(fastBinBlocksAfterFreeingSmallBlocks(), 0u);
}

#else

TEST(MemoryTuningTests, NothingToTuneElsewhere)
{
    const MemoryTuning tuning;
    EXPECT_FALSE(tuning.tuned());
}

#endif

}  // namespace
}  // namespace qx
