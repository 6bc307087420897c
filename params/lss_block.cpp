/*
 * Allocates and releases byte blocks; a failed allocation gives null instead of throwing, and
 * releasing twice is harmless.
 */
#include "params/lss_block.h"

#include <new>

namespace sorvanta {

std::uint8_t* NewBlockData(std::uint32_t size) noexcept
{
    if (size > kMaxBlockBytes) return nullptr;
    return new (std::nothrow) std::uint8_t[size]();
}

void ReleaseBlock(LssBlock& block) noexcept
{
    delete[] block.data;
    block = LssBlock{0, nullptr};
}

} // namespace sorvanta
