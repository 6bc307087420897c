/*
 * Swaps the shared heap's allocate and free for counting versions when an object is constructed
 * and puts the earlier pair back when it is destroyed. The counts live at file level because the
 * hooks are plain functions, so one object at a time can be in use, and constructing it starts
 * from zero. Arming a refusal sets an allocation number, which the allocate hook compares, clears
 * and reports.
 */
#include "tests/nodes/heap_accounting.h"

#include <cstdlib>

#include "nodes/shared_heap.h"

namespace sorvanta::test_support {
namespace {

long g_allocations = 0;
long g_frees = 0;
long g_refused = -1;  // allocation number that fails; -1 for none
bool g_refusedOne = false;
std::vector<const void*> g_freed;
SharedHeapFunctions g_previous{};

void* CountingAllocate(std::size_t bytes)
{
    // A refused call is not counted, so the number must be cleared here or the next call would
    // match it again.
    if (g_allocations == g_refused) {
        g_refused = -1;
        g_refusedOne = true;
        return nullptr;
    }
    ++g_allocations;
    return g_previous.allocate(bytes);
}

void CountingFree(void* block)
{
    ++g_frees;
    g_freed.push_back(block);
    g_previous.free(block);
}

} // namespace

HeapAccounting::HeapAccounting() noexcept
{
    g_allocations = 0;
    g_frees = 0;
    g_refused = -1;
    g_refusedOne = false;
    g_freed.clear();
    g_previous = ReplaceSharedHeapForTesting({&CountingAllocate, &CountingFree});
}

HeapAccounting::~HeapAccounting()
{
    ReplaceSharedHeapForTesting(g_previous);
}

long HeapAccounting::Allocations() const noexcept
{
    return g_allocations;
}

long HeapAccounting::Frees() const noexcept
{
    return g_frees;
}

const std::vector<const void*>& HeapAccounting::FreedBlocks() const noexcept
{
    return g_freed;
}

void HeapAccounting::RefuseAllocation(long index) noexcept
{
    // After 5 allocations, index 2 gives 7: two more succeed, then the third is refused.
    g_refused = g_allocations + index;
    g_refusedOne = false;
}

void HeapAccounting::RefuseNothing() noexcept
{
    g_refused = -1;
}

bool HeapAccounting::RefusedOne() const noexcept
{
    return g_refusedOne;
}

} // namespace sorvanta::test_support
