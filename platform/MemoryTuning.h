#pragma once

namespace qx {

// Sets the C library's allocator up for a program that builds and frees large XML
// documents; call once, first thing in main. Does nothing where there is nothing to tune.
void tuneAllocatorForLargeDocuments();

}  // namespace qx
