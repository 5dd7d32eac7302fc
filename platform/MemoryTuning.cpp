#include "MemoryTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qx {

void tuneAllocatorForLargeDocuments()
{
#if defined(__GLIBC__)
    // glibc merges its fast bins back (malloc_consolidate) whenever a block of 64 KB or
    // more is freed; rendering a large report frees such XPath node sets by the thousand
    // and spent a tenth of a verification there. Without fast bins the per-thread caches
    // still serve small blocks, and the peak stays within a megabyte.
    mallopt(M_MXFAST, 0);
#endif
}

}  // namespace qx
