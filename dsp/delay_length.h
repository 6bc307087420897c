// How long a delay line a Delay in milliseconds needs at a sample rate.
#pragma once

#include <cstdint>

namespace sorvanta {

// rate × |delay ms| / 1000 in 64-bit integers, truncated; the low 32 bits.
// 44100 Hz and 6 ms give 264 samples.
constexpr std::uint32_t DelayLengthSamples(std::uint32_t samplesPerSecond, std::int32_t delayMs) noexcept
{
    const std::uint64_t magnitude =
        delayMs < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(delayMs))
                    : static_cast<std::uint64_t>(delayMs);
    return static_cast<std::uint32_t>(std::uint64_t{samplesPerSecond} * magnitude / 1000u);
}

} // namespace sorvanta
