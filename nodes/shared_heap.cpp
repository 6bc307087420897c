/*
 * Sends every shared allocation and release through one replaceable pair of functions, initially
 * malloc and free.
 */
#include "nodes/shared_heap.h"

#include <cstdlib>

namespace sorvanta {
namespace {

void* RuntimeAllocate(std::size_t bytes)
{
    return std::malloc(bytes);
}

void RuntimeFree(void* block)
{
    std::free(block);
}

SharedHeapFunctions g_heap{&RuntimeAllocate, &RuntimeFree};

} // namespace

void* AllocateShared(std::size_t bytes) noexcept
{
    return g_heap.allocate(bytes);
}

void FreeShared(void* block) noexcept
{
    g_heap.free(block);
}

SharedHeapFunctions ReplaceSharedHeapForTesting(SharedHeapFunctions replacement) noexcept
{
    // The displaced pair is returned so the caller can reinstall it; no lock guards the swap.
    const SharedHeapFunctions previous = g_heap;
    g_heap = replacement;
    return previous;
}

} // namespace sorvanta
