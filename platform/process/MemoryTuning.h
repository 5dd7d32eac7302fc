#pragma once

namespace qx {

// Sets the C library's allocator up for a program that builds and frees large XML
// documents; call once, first thing in main. Returns whether there was anything to tune
// (false on a C library without the setting).
bool tuneAllocatorForLargeDocuments();

// Asks the kernel to back the part of the heap the C library added since the last call
// with huge pages: a few instructions when it added none. The XML libraries' allocator
// calls it, as the documents make the bulk of a large run's memory. Does nothing unless
// tuneAllocatorForLargeDocuments() has run.
void adviseHeapGrowth();

}  // namespace qx
