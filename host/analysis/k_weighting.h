// The loudness weighting of ITU-R BS.1770: a high shelf for the head's
// effect, then a high pass, as two biquads designed for the sample rate
// from the analog prototypes (at 48 kHz they give the recommendation's
// published coefficients).
#pragma once

#include <array>

namespace sorvanta::host::analysis {

struct Biquad {
    // y = b0 x + b1 x' + b2 x'' - a1 y' - a2 y''
    double b0, b1, b2, a1, a2;
};

std::array<Biquad, 2> KWeighting(double sampleRate);

} // namespace sorvanta::host::analysis
