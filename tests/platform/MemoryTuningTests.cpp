// The allocator tuning must take effect where the C library has the setting: small blocks
// freed afterwards no longer wait in glibc's fast bins, and threads started afterwards
// share the main arena.
#include "platform/MemoryTuning.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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
    ASSERT_TRUE(tuneAllocatorForLargeDocuments());
    EXPECT_EQ(fastBinBlocksAfterFreeingSmallBlocks(), 0u);

    // Threads started afterwards share the main arena.
    EXPECT_TRUE(newThreadAllocatesFromTheMainArena());
}

#else

TEST(MemoryTuningTests, NothingToTuneElsewhere)
{
    EXPECT_FALSE(tuneAllocatorForLargeDocuments());
}

#endif

}  // namespace
}  // namespace qx
