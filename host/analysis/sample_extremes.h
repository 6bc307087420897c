// The largest magnitude among a signal's samples and how many of them
// clip, in one pass that does not depend on the order samples come in.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The same two at a time in SSE2 lanes, for loops that have the samples in
// registers anyway. A maximum and a count do not depend on the order they
// are taken in, so the result is the scalar one's.
class ExtremesInLanes {
public:
    explicit ExtremesInLanes(const SampleExtremes& from)
        : high_(_mm_set1_pd(from.above)), low_(_mm_set1_pd(from.atOrBelow)), largest_(_mm_set1_pd(from.peak))
    {
    }

    void See(__m128d samples)
    {
        // maxpd gives its second operand when the first is NaN: a NaN
        // sample leaves the peak alone. A clip is all ones, which is -1.
        largest_ = _mm_max_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), samples), largest_);
        const __m128d clip = _mm_or_pd(_mm_cmpgt_pd(samples, high_), _mm_cmple_pd(samples, low_));
        clips_ = _mm_sub_epi64(clips_, _mm_castpd_si128(clip));
    }

    // Into the SampleExtremes these lanes started from.
    void Into(SampleExtremes& to) const
    {
        double lanes[2];
        _mm_storeu_pd(lanes, largest_);
        to.peak = lanes[1] > lanes[0] ? lanes[1] : lanes[0];
        std::uint64_t counts[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), clips_);
        to.clipped += counts[0] + counts[1];
    }

private:
    __m128d high_;
    __m128d low_;
    __m128d largest_;
    __m128i clips_ = _mm_setzero_si128();
};
#endif

} // namespace sorvanta::host::analysis
