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
    return mallopt(M_MXFAST, 0) == 1;
#else
    return false;
#endif
}

}  // namespace qx
