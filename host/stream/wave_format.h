// The wave format record that the plug-in's OpenStream reads, as the host
// and the tests that stand in for a host fill it.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h> // the platform's wave format record
#endif

#include "include/sorvanta.h"

namespace sorvanta::host {

// Describes the stream as the host delivers it: 64-bit IEEE float
// samples, `channels` of them per frame, at `sampleRate` frames a second.
inline WAVEFORMATEX WaveFormatFor(int channels, int sampleRate)
{
    constexpr std::uint16_t kIeeeFloatTag = 3;  // WAVE_FORMAT_IEEE_FLOAT
    constexpr std::uint16_t kBitsPerSample = 64;
    WAVEFORMATEX format{};
    format.wFormatTag = kIeeeFloatTag;
    format.nChannels = static_cast<std::uint16_t>(channels);
    format.nSamplesPerSec = static_cast<std::uint32_t>(sampleRate);
    format.wBitsPerSample = kBitsPerSample;
    format.nBlockAlign = static_cast<std::uint16_t>(channels * (kBitsPerSample / 8));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    return format;
}

} // namespace sorvanta::host
