// The input's blocks are read on the reading thread's core and converted
// on the effect's: every line of a block comes over from the other core's
// cache, and the processor's own prefetcher starts afresh at each 4 KiB
// page, so a conversion that only loads waits on the first lines of every
// page. Asking for the line a page ahead as each is converted keeps them
// coming: on a minute of 16-bit audio the 16-bit conversion took 0.6 of
// its time and the run 0.95-0.96 (15-core AMD EPYC, Zen 5, 60-100
// alternating runs); 512 bytes ahead gained nothing, 2 and 8 KiB less.
// A prefetch never faults, so asking past the end of a block is harmless.
#pragma once

#include <cstddef>

namespace sorvanta::host {

inline constexpr std::size_t kFetchAheadBytes = 4096;

inline void FetchAhead(const void* converting)
{
    __builtin_prefetch(static_cast<const char*>(converting) + kFetchAheadBytes);
}

} // namespace sorvanta::host
