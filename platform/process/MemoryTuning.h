#pragma once

namespace qx {

// The C library's allocator set up for a run that builds and frees large XML documents,
// for as long as the object lives (the first of several at once sets it up, the last
// one's end puts it back). At its end the allocator works as it did before, and the
// memory the run freed goes back to the system: a window that made a report of a
// quarter of a million targets would otherwise keep most of a gigabyte while it waits.
class MemoryTuning {
public:
    MemoryTuning();
    ~MemoryTuning();
    MemoryTuning(const MemoryTuning&) = delete;
    MemoryTuning& operator=(const MemoryTuning&) = delete;

    // Whether there was anything to tune (false on a C library without the settings).
    bool tuned() const { return tuned_; }
    // Whether a tuning is in force now.
    static bool inForce();

private:
    bool tuned_ = false;
};

// Asks the kernel to back the part of the heap the C library added since the last call
// with huge pages: a few instructions when it added none. The XML libraries' allocator
// calls it, as the documents make the bulk of a large run's memory. Does nothing while no
// MemoryTuning is in force.
void adviseHeapGrowth();

// Gives the memory that is free inside the heap back to the system, not only what lies
// at its top (which a block still in use above it keeps from ever going back).
void giveFreeMemoryBack();

}  // namespace qx
