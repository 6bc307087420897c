/*
 * Fills the wave format record for a stream of 64-bit float samples, deriving the byte counts from
 * the channels and the sample rate.
 */
#include "host/stream/wave_format.h"

#include <cstdint>

namespace sorvanta::host {
namespace {

constexpr std::uint16_t kIeeeFloatTag = 3;  // WAVE_FORMAT_IEEE_FLOAT
constexpr std::uint16_t kBitsPerSample = 64;

} // namespace

WAVEFORMATEX WaveFormatFor(int channels, int sampleRate)
{
    WAVEFORMATEX format{};
    format.wFormatTag = kIeeeFloatTag;
    format.nChannels = static_cast<std::uint16_t>(channels);
    format.nSamplesPerSec = static_cast<std::uint32_t>(sampleRate);
    format.wBitsPerSample = kBitsPerSample;
    // Stereo at 44100 Hz gives 2 * 8 = 16 bytes a frame and 705600 bytes a second.
    format.nBlockAlign = static_cast<std::uint16_t>(channels * (kBitsPerSample / 8));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;
    return format;
}

} // namespace sorvanta::host
