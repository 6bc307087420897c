#include "host/analysis/sample_extremes.h"

#include <cmath>

namespace sorvanta::host::analysis {

// Written out for SSE2: the compiler keeps the comparisons scalar (it may
// not if-convert a comparison that could raise a floating-point
// exception).
void SampleExtremes::Add(const double* samples, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    ExtremesInLanes lanes(*this);
    for (; i + 2 <= count; i += 2) lanes.See(_mm_loadu_pd(samples + i));
    lanes.Into(*this);
#endif
    // Comparisons rather than fmax, which stays a library call.
    for (; i < count; ++i) {
        const double x = samples[i];
        const double magnitude = std::fabs(x);
        peak = magnitude > peak ? magnitude : peak;
        clipped += (x > above) | (x <= atOrBelow);
    }
}

} // namespace sorvanta::host::analysis
