// The variable of an "LSS" type token: a sized block of bytes.
//
// A binary layout shared with callers (8 bytes on the 32-bit build), so the
// data pointer is raw. After a read, `data` is either null or a block of
// `size` bytes that the read allocated with new[] and the caller releases
// with delete[] (ReleaseBlock); the read overwrites the previous pointer
// without releasing it. A write only reads the block.
#pragma once

#include <cstddef>
#include <cstdint>

struct LssBlock {
    std::uint32_t size;   // bytes at data
    std::uint8_t* data;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(LssBlock) == 8);
static_assert(offsetof(LssBlock, size) == 0);
static_assert(offsetof(LssBlock, data) == 4);
#endif

namespace sorvanta {

// The largest block a store reads or writes: the node accessors count
// bytes in a signed 32-bit number, and no 32-bit process holds more.
constexpr std::uint32_t kMaxBlockBytes = 0x7FFFFFFF;

// A new block of `size` zero bytes (a non-null one also for size 0), so a
// store that fills less never exposes stale heap contents. Null when
// `size` exceeds kMaxBlockBytes or memory runs out.
std::uint8_t* NewBlockData(std::uint32_t size) noexcept;

// Releases what a read put into `block` and empties it.
void ReleaseBlock(LssBlock& block) noexcept;

} // namespace sorvanta
