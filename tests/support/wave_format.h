// The wave format record as a test host fills it.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h> // the platform's wave format record
#endif

#include "include/sorvanta.h"

namespace sorvanta::testing {

// 64-bit IEEE float samples, `channels` per frame, at `rate` frames a second.
inline WAVEFORMATEX WaveFormat(std::uint32_t rate, std::uint16_t channels = 2)
{
    WAVEFORMATEX format{};
    format.wFormatTag = 3; // IEEE float
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 64;
    format.nBlockAlign = static_cast<std::uint16_t>(channels * 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

} // namespace sorvanta::testing
