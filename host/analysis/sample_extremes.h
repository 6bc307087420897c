// The largest magnitude among a signal's samples and how many of them
// clip, in one pass that does not depend on the order samples come in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvanta::host::analysis {

struct SampleExtremes {
    // A sample clips above `above` or at or below `atOrBelow`.
    SampleExtremes(double above, double atOrBelow) : above(above), atOrBelow(atOrBelow) {}

    void Add(const double* samples, std::size_t count);

    double above;
    double atOrBelow;
    double peak = 0.0;  // NaN samples leave it alone
    std::uint64_t clipped = 0;
};

} // namespace sorvanta::host::analysis
