#pragma once

namespace qx {

// Sets the C library's allocator up for a program that builds and frees large XML
// documents; call once, first thing in main. Returns whether there was anything to tune
// (false on a C library without the setting).
bool tuneAllocatorForLargeDocuments();

}  // namespace qx
