// The one heap that the host and the plug-in share for tree memory.
//
// Nodes, attribute arrays and string buffers cross between the host and
// the plug-in: each side frees blocks the other allocated. On the Windows
// build that works only when both use the runtime DLL's heap, so every such
// block comes from plain malloc and goes back through plain free (never
// operator new, whose alignment and heap are the compiler's own).
#pragma once

#include <cstddef>

namespace sorvanta {

// Null when memory runs out; the node code turns that into a failure result.
void* AllocateShared(std::size_t bytes) noexcept;
void FreeShared(void* block) noexcept;

// Tests count or refuse allocations by installing their own pair; both must
// still reach the shared heap for blocks they let through, because the other
// side frees them directly.
struct SharedHeapFunctions {
    void* (*allocate)(std::size_t bytes);
    void (*free)(void* block);
};
SharedHeapFunctions ReplaceSharedHeapForTesting(SharedHeapFunctions replacement) noexcept;

} // namespace sorvanta
