// The one allocation that a preset sizes: the delay line the plug-in makes
// when a stream opens, of rate × |Delay| / 1000 samples (kept to their low
// 32 bits) of 8 bytes each. Stored presets may ask for gigabytes; the host
// refuses a line that cannot fit in the machine's memory before the
// plug-in tries, rather than let the system page for minutes.
#pragma once

#include <cstdint>
#include <string>

namespace sorvanta::host {

// The bytes of the plug-in's delay line at `sampleRate` for `delayMs`.
std::uint64_t DelayLineBytes(std::uint32_t sampleRate, std::int32_t delayMs);

// The machine's physical memory in bytes; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

// Throws HostError naming `origin` when the line is larger than
// `memoryBytes` (when that is not 0).
void RequireDelayLineFits(std::uint32_t sampleRate, std::int32_t delayMs, std::uint64_t memoryBytes,
                          const std::string& origin);

} // namespace sorvanta::host
