// The per-sample widening mix.
//
// Runs on the processing thread for every pulled piece: allocates nothing,
// takes no lock. The three controls are read afresh for every sample because
// another thread (the settings window, a preset load) may change them while
// a block is being processed; each read is a whole 64- or 32-bit value.
#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/delay_line.h"

namespace sorvanta {

struct MixControls {
    const std::atomic<double>& dryOut;   // dry level, factor (1.0 = 100 %)
    const std::atomic<double>& exVol;    // share of the delayed sum in the mixed channel, factor
    const std::atomic<std::int32_t>& delay; // ms; only its sign matters here: > 0 delays right, < 0 left
};

// Mixes n samples of a stereo block in place. The mono sum
// m = (right + left) * 0.5 goes into the delay line; the delayed channel gets
// (m * dryOut) * (1.0 - exVol) + delayed * exVol and the other m * dryOut.
// With delay 0 both channels are only scaled by dryOut and the line is left
// alone.
void MixStereo(double* left, double* right, std::uint32_t n, const MixControls& controls, DelayLine& line) noexcept;

} // namespace sorvanta
