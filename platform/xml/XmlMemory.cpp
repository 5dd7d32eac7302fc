// Memory: libxml2 and libxslt allocate through these functions, so that what one parse
// or transformation takes is counted against the budget in force on its thread.

#include "Xml_p.h"

#include "platform/process/MemoryTuning.h"

#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace qx::xml::detail {

namespace {

thread_local MemoryBudget* tBudget = nullptr;

#if defined(__SANITIZE_ADDRESS__)
#define QX_XML_BLOCK_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QX_XML_BLOCK_CACHE 0
#endif
#endif
#ifndef QX_XML_BLOCK_CACHE
#define QX_XML_BLOCK_CACHE 1
#endif

#if QX_XML_BLOCK_CACHE
// Small blocks freed by the libraries, kept on the freeing thread for their next
// allocations. Documents are built and freed whole, node by node; glibc's own per-thread
// cache keeps seven blocks of a size and hands the rest to its bins, where each free
// merges neighbours that the next allocations split again. Under a sanitizer every block
// goes straight back, so that a use after free is still caught.
class BlockCache {
public:
    // glibc hands out chunks of 16 * n + 8 usable bytes; class n holds such blocks, and
    // asking for a class's whole size costs nothing over what glibc would give anyway.
    static constexpr size_t kGranule = 16;
    static constexpr size_t kClasses = 16;                // blocks of up to 264 bytes
    static constexpr size_t kMaxBytes = size_t(4) << 20;  // held per thread at most

    static constexpr size_t sizeOf(size_t cls) { return cls * kGranule + 8; }

    // The class that serves `size` bytes; 0 when too large to be kept.
    static size_t classOf(size_t size)
    {
        const size_t c = size <= sizeOf(1) ? 1 : (size - 8 + kGranule - 1) / kGranule;
        return c <= kClasses ? c : 0;
    }

    void* take(size_t cls)
    {
        Free* block = heads_[cls];
        if (!block)
            return nullptr;
        heads_[cls] = block->next;
        bytes_ -= sizeOf(cls);
        return block;
    }

    // Keeps a block of `usable` bytes; false when it is to be freed.
    bool keep(void* p, size_t usable)
    {
        const size_t cls = usable < sizeOf(1) ? 0 : (usable - 8) / kGranule;
        if (cls == 0 || cls > kClasses || bytes_ + sizeOf(cls) > kMaxBytes)
            return false;
        auto* block = static_cast<Free*>(p);
        block->next = heads_[cls];
        heads_[cls] = block;
        bytes_ += sizeOf(cls);
        return true;
    }

    ~BlockCache();

private:
    struct Free {
        Free* next;
    };
    Free* heads_[kClasses + 1] = {};
    size_t bytes_ = 0;
};

// Set once this thread's cache is gone: the libraries still free their per-thread state
// after it, straight to the C library.
thread_local bool tCacheGone = false;
thread_local BlockCache tCache;

BlockCache::~BlockCache()
{
    tCacheGone = true;
    for (Free*& head : heads_) {
        while (head) {
            Free* next = head->next;
            std::free(head);
            head = next;
        }
    }
}
#endif

}  // namespace

void* countedMalloc(size_t size)
{
    void* p = nullptr;
#if QX_XML_BLOCK_CACHE
    const size_t cls = BlockCache::classOf(size);
    if (cls != 0 && !tCacheGone) {
        p = tCache.take(cls);
        if (!p)
            p = std::malloc(BlockCache::sizeOf(cls));  // the whole class, so that it serves again
    } else {
        p = std::malloc(size);
    }
#else
    p = std::malloc(size);
#endif
    if (p && tBudget)
        tBudget->take(qint64(malloc_usable_size(p)));
    adviseHeapGrowth();
    return p;
}

void* countedRealloc(void* old, size_t size)
{
    const qint64 before = old && tBudget ? qint64(malloc_usable_size(old)) : 0;
    void* p = std::realloc(old, size);
    if (p && tBudget)
        tBudget->take(qint64(malloc_usable_size(p)) - before);
    adviseHeapGrowth();
    return p;
}

void countedFree(void* p)
{
    if (!p)
        return;
#if QX_XML_BLOCK_CACHE
    const size_t usable = malloc_usable_size(p);
    if (tBudget)
        tBudget->used -= qint64(usable);
    if (!tCacheGone && tCache.keep(p, usable))
        return;
#else
    if (tBudget)
        tBudget->used -= qint64(malloc_usable_size(p));
#endif
    std::free(p);
}

char* countedStrdup(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    auto* p = static_cast<char*>(countedMalloc(size));
    if (p)
        std::memcpy(p, text, size);
    return p;
}

BudgetScope::BudgetScope(MemoryBudget& budget) : budget_(budget), inForce_(tBudget, &budget) {}

BudgetScope::~BudgetScope()
{
    // Counted in the outer budget once this one is no longer in force (inForce_ ends
    // after this body, so the outer one is charged by hand).
    if (MemoryBudget* outer = inForce_.previous())
        outer->take(budget_.used);
}

}  // namespace qx::xml::detail
