// Copies of large blocks between buffers, and between threads.
//
// CopyBytes: memcpy for large copies between buffers at unrelated
// addresses. memcpy uses the processor's string copy for large sizes, as
// the kernel does, and some processors run it some twenty times slower
// when the destination lies 1 to 63 bytes ahead of the source within a
// page. Pieces below the size at which memcpy switches to the string copy
// avoid that.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvanta::host {

// Whether the string copy runs at full speed from address `from` to
// address `to`: not when the destination lies 1 to 63 bytes ahead within
// a page. The kernel's copies between files and memory follow the same
// rule, with the file's offset as the address of its side.
inline bool StringCopyIsFast(std::uintptr_t to, std::uintptr_t from)
{
    constexpr std::uintptr_t kPageBytes = 4096;
    constexpr std::uintptr_t kAliasingBytes = 64;
    const std::uintptr_t ahead = (to - from) % kPageBytes;
    return ahead == 0 || ahead >= kAliasingBytes;
}

inline void CopyBytes(void* destination, const void* source, std::size_t size)
{
    constexpr std::size_t kPieceBytes = 2048;
    auto* to = static_cast<char*>(destination);
    const auto* from = static_cast<const char*>(source);
    if (StringCopyIsFast(reinterpret_cast<std::uintptr_t>(to), reinterpret_cast<std::uintptr_t>(from))) {
        std::memcpy(to, from, size);
        return;
    }
    for (std::size_t done = 0; done < size; done += kPieceBytes) {
        std::memcpy(to + done, from + done, std::min(kPieceBytes, size - done));
    }
}

// Copies samples (doubles or floats) into a buffer that another thread
// reads, with streaming stores. An ordinary copy into it would first fetch
// every line back from the core that read it last (it cost the copying
// thread as much as the effect does); streaming stores write around the
// cache and leave the fetching to the reader. Call FinishCopyPastCache()
// before the buffer is handed over: streaming stores are not ordered with
// what follows.
template <typename Sample>
inline void CopyPastCache(Sample* to, const Sample* from, std::size_t count)
{
    const std::size_t size = count * sizeof(Sample);
#if defined(__SSE2__)
    if (reinterpret_cast<std::uintptr_t>(to) % 16 == 0) {
        auto* out = reinterpret_cast<char*>(to);
        const auto* in = reinterpret_cast<const char*>(from);
        std::size_t i = 0;
        for (; i + 16 <= size; i += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
        }
        std::memcpy(out + i, in + i, size - i);
        return;
    }
#endif
    CopyBytes(to, from, size);
}

inline void FinishCopyPastCache()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace sorvanta::host
