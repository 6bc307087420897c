// The wave format record that the plug-in's OpenStream reads.
#pragma once

#if defined(_WIN32)
#include <windows.h> // the platform's wave format record
#endif

#include "include/sorvanta.h"

namespace sorvanta::host {

// Describes the stream as the host delivers it: 64-bit IEEE float
// samples, `channels` of them per frame, at `sampleRate` frames a second.
WAVEFORMATEX WaveFormatFor(int channels, int sampleRate);

} // namespace sorvanta::host
