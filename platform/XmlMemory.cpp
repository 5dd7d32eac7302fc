// Memory: libxml2 and libxslt allocate through these functions, so that what one parse
// or transformation takes is counted against the budget in force on its thread.

#include "Xml_p.h"

#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace qx::xml::detail {

namespace {

thread_local MemoryBudget* tBudget = nullptr;

}  // namespace

void* countedMalloc(size_t size)
{
    void* p = std::malloc(size);
    if (p && tBudget)
        tBudget->take(qint64(malloc_usable_size(p)));
    return p;
}

void* countedRealloc(void* old, size_t size)
{
    const qint64 before = old && tBudget ? qint64(malloc_usable_size(old)) : 0;
    void* p = std::realloc(old, size);
    if (p && tBudget)
        tBudget->take(qint64(malloc_usable_size(p)) - before);
    return p;
}

void countedFree(void* p)
{
    if (p && tBudget)
        tBudget->used -= qint64(malloc_usable_size(p));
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

BudgetScope::BudgetScope(MemoryBudget& budget) : budget_(budget), previous_(tBudget) { tBudget = &budget; }

BudgetScope::~BudgetScope()
{
    tBudget = previous_;
    if (previous_)
        previous_->take(budget_.used);
}

}  // namespace qx::xml::detail
