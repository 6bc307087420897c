/*
 * Works out the size of a preset's delay line and refuses one larger than the memory it is given.
 * The caller passes that memory size in, and 0 stands for unknown.
 */
#include "host/presets/delay_line_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "dsp/delay_length.h"
#include "host/host_error.h"

namespace sorvanta::host {
namespace {

// Decimal units: 8589934592 bytes read as "8.6 GB".
std::string Gigabytes(std::uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    return text;
}

} // namespace

std::uint64_t DelayLineBytes(std::uint32_t sampleRate, std::int32_t delayMs)
{
    // The plug-in makes one slot even for no delay.
    const std::uint64_t slots = std::max<std::uint32_t>(DelayLengthSamples(sampleRate, delayMs), 1);
    // Multiplied in 64 bits: the largest 32-bit count comes to about 34 GB. One second at 48000 Hz
    // is 48000 slots, or 384000 bytes.
    return slots * sizeof(double);
}

std::uint64_t PhysicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure, which the casts below would turn into a huge size.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void RequireDelayLineFits(std::uint32_t sampleRate, std::int32_t delayMs, std::uint64_t memoryBytes,
                          const std::string& origin)
{
    const std::uint64_t bytes = DelayLineBytes(sampleRate, delayMs);
    if (memoryBytes == 0 || bytes <= memoryBytes) return;
    throw HostError(origin, "Delay " + std::to_string(delayMs) + " ms makes a delay line of " + Gigabytes(bytes) +
                                " at " + std::to_string(sampleRate) + " Hz, more than this machine's " +
                                Gigabytes(memoryBytes) + " of memory");
}

} // namespace sorvanta::host
