// memcpy for large copies between buffers at unrelated addresses. memcpy
// uses the processor's string copy for large sizes, as the kernel does,
// and some processors run it some twenty times slower when the
// destination lies 1 to 63 bytes ahead of the source within a page.
// Pieces below the size at which memcpy switches to the string copy avoid
// that.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sorvanta::host::analysis {

inline void CopyBytes(void* destination, const void* source, std::size_t size)
{
    constexpr std::uintptr_t kPageBytes = 4096;
    constexpr std::uintptr_t kAliasingBytes = 64;
    constexpr std::size_t kPieceBytes = 2048;
    auto* to = static_cast<char*>(destination);
    const auto* from = static_cast<const char*>(source);
    const auto ahead = (reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from)) % kPageBytes;
    if (ahead == 0 || ahead >= kAliasingBytes) {
        std::memcpy(to, from, size);
        return;
    }
    for (std::size_t done = 0; done < size; done += kPieceBytes) {
        std::memcpy(to + done, from + done, std::min(kPieceBytes, size - done));
    }
}

} // namespace sorvanta::host::analysis
