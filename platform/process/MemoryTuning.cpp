#include "MemoryTuning.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// malloc.h is looked for rather than __GLIBC__: that macro only exists once a C library
// header is in, and testing it first left this file empty without a word.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace qx {

namespace {

// The end of the heap as far as it was advised for huge pages; null while nothing is.
std::atomic<char*> gAdvisedEnd{nullptr};

// Where the heap stood when the first run began: what runs advise lies above it.
char* gHeapFrom = nullptr;
// How many tunings are alive; the first sets the allocator up, the last puts it back.
int gTunings = 0;
std::mutex gTuningLock;

#if defined(M_MXFAST) && defined(__GLIBC__)
constexpr bool kTunable = true;
#else
constexpr bool kTunable = false;
#endif

// The heap between the start of the first run and its present end, whole pages.
void adviseHeap(int advice)
{
#if defined(MADV_HUGEPAGE)
    auto* const end = static_cast<char*>(::sbrk(0));
    if (!gHeapFrom || end <= gHeapFrom)
        return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    char* const from = gHeapFrom - (reinterpret_cast<std::uintptr_t>(gHeapFrom) & (page - 1));
    // Refused where the kernel has no huge pages: the heap stays as it was.
    ::madvise(from, static_cast<size_t>(end - from), advice);
#else
    (void)advice;
#endif
}

bool tune()
{
#if defined(M_MXFAST) && defined(__GLIBC__)
    // glibc merges its fast bins back (malloc_consolidate) whenever a block of 64 KB or
    // more is freed; rendering a large report frees such XPath node sets by the thousand
    // and spent a good part of a verification there. Without fast bins the per-thread
    // caches still serve small blocks, and the peak barely moves.
    const bool fastBinsOff = mallopt(M_MXFAST, 0) == 1;
    // Every thread allocates from the one arena. The page is rendered on a second thread,
    // whose arena of its own grew a page at a time (one mprotect() per page) and raised
    // the peak; the main arena grows by larger steps,
    // and the two threads rarely allocate at the same moment, the small blocks coming
    // from per-thread caches.
    const bool oneArena = mallopt(M_ARENA_MAX, 1) == 1;
    // A large report and its page fill hundreds of megabytes, and the first touch of
    // every 4 KB page costs a fault, a large share of a run on a virtual machine. The
    // heap grows 8 MB at a time instead of 128 KB, each step
    // advised for huge pages (adviseHeapGrowth), so that one fault serves 2 MB. A larger
    // step saves more faults but keeps as much freed memory at the top of the heap, and
    // the peak grows past xsltproc's on the same report (docs/performance.md has the
    // figures of each of these). Setting the step fixes glibc's
    // threshold for giving a block a mapping of its own, which it would otherwise raise to
    // the largest block freed so far; at 1 MB the node sets a style sheet makes and drops
    // again and again come from the heap, and a growing page is still remapped rather
    // than copied.
    constexpr int kHeapStep = 8 * 1024 * 1024;
    constexpr int kOwnMappingFrom = 1024 * 1024;
    const bool heapInSteps = mallopt(M_TOP_PAD, kHeapStep) == 1 && mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom) == 1;
    if (heapInSteps) {
        auto* const end = static_cast<char*>(::sbrk(0));
        if (!gHeapFrom)
            gHeapFrom = end;
        // What an earlier run left of the heap serves this one: advised again.
        adviseHeap(MADV_HUGEPAGE);
        gAdvisedEnd.store(end, std::memory_order_relaxed);
    }
    return fastBinsOff && oneArena && heapInSteps;
#else
    return false;
#endif
}

// glibc's own values, which mallopt() cannot be asked for: those of its manual and
// malloc.c. The threshold for a mapping of its own stays fixed at its starting value
// (glibc raises it with the blocks freed only until it is set once).
void untune()
{
#if defined(M_MXFAST) && defined(__GLIBC__)
    gAdvisedEnd.store(nullptr, std::memory_order_relaxed);
    constexpr int kDefaultFastBinLimit = int(64 * sizeof(std::size_t) / 4);
    constexpr int kDefaultTopPad = 128 * 1024;
    constexpr int kDefaultOwnMappingFrom = 128 * 1024;
    // Eight arenas a core on 64-bit systems, two on 32-bit ones.
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const int arenasPerCore = sizeof(long) > 4 ? 8 : 2;
    mallopt(M_MXFAST, kDefaultFastBinLimit);
    mallopt(M_TOP_PAD, kDefaultTopPad);
    mallopt(M_MMAP_THRESHOLD, kDefaultOwnMappingFrom);
    mallopt(M_ARENA_MAX, int(cores > 0 ? cores : 1) * arenasPerCore);
    // Left advised, the kernel would fill the pages given back below into huge pages
    // again in the background.
    adviseHeap(MADV_NOHUGEPAGE);
#endif
}

}  // namespace

MemoryTuning::MemoryTuning()
{
    const std::lock_guard<std::mutex> lock(gTuningLock);
    tuned_ = gTunings++ == 0 ? tune() : kTunable;
}

MemoryTuning::~MemoryTuning()
{
    {
        const std::lock_guard<std::mutex> lock(gTuningLock);
        if (--gTunings != 0)
            return;
        untune();
    }
    giveFreeMemoryBack();
}

bool MemoryTuning::inForce()
{
    const std::lock_guard<std::mutex> lock(gTuningLock);
    return gTunings > 0;
}

void adviseHeapGrowth()
{
#if defined(MADV_HUGEPAGE)
    char* advised = gAdvisedEnd.load(std::memory_order_relaxed);
    if (!advised)
        return;
    // sbrk(0) reads the C library's copy of the break: no system call.
    auto* const end = static_cast<char*>(::sbrk(0));
    if (end <= advised || !gAdvisedEnd.compare_exchange_strong(advised, end, std::memory_order_relaxed))
        return;  // nothing new, or another thread advises it
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    char* const from = advised - (reinterpret_cast<std::uintptr_t>(advised) & (page - 1));
    // Refused where the kernel has no huge pages: the heap stays as it was.
    ::madvise(from, static_cast<size_t>(end - from), MADV_HUGEPAGE);
#endif
}

void giveFreeMemoryBack()
{
#if defined(__GLIBC__) && __has_include(<malloc.h>)
    // free() gives back only what lies at the top of the heap; the pages wholly free
    // below a block still in use (the window's own, made during the run) stay until this.
    malloc_trim(0);
#endif
}

}  // namespace qx
