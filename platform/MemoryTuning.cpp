#include "MemoryTuning.h"

// malloc.h is looked for rather than __GLIBC__: that macro only exists once a C library
// header is in, and testing it first left this function empty without a word.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace qx {

bool tuneAllocatorForLargeDocuments()
{
#if defined(M_MXFAST) && defined(__GLIBC__)
    // glibc merges its fast bins back (malloc_consolidate) whenever a block of 64 KB or
    // more is freed; rendering a large report frees such XPath node sets by the thousand
    // and spent a tenth of a verification there. Without fast bins the per-thread caches
    // still serve small blocks, and the peak stays within a megabyte.
    const bool fastBinsOff = mallopt(M_MXFAST, 0) == 1;
    // Every thread allocates from the one arena. The page is rendered on a second thread,
    // whose arena of its own grew a page at a time (one mprotect() per page: 58,000 on a
    // run of 100,000 targets) and raised the peak; the main arena grows by larger steps,
    // and the two threads rarely allocate at the same moment, the small blocks coming
    // from per-thread caches.
    const bool oneArena = mallopt(M_ARENA_MAX, 1) == 1;
    return fastBinsOff && oneArena;
#else
    return false;
#endif
}

}  // namespace qx
