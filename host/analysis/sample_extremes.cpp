#include "host/analysis/sample_extremes.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvanta::host::analysis {

// Written out for SSE2: the compiler keeps the comparisons scalar (it may
// not if-convert a comparison that could raise a floating-point
// exception). A maximum and a count do not depend on the order they are
// taken in, so the result is the scalar loop's.
void SampleExtremes::Add(const double* samples, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d high = _mm_set1_pd(above);
    const __m128d low = _mm_set1_pd(atOrBelow);
    __m128d largest = _mm_set1_pd(peak);
    __m128i clips = _mm_setzero_si128();
    for (; i + 2 <= count; i += 2) {
        const __m128d x = _mm_loadu_pd(samples + i);
        // maxpd gives its second operand when the first is NaN: a NaN
        // sample leaves the peak alone, as in the scalar loop.
        largest = _mm_max_pd(_mm_andnot_pd(signBit, x), largest);
        const __m128d clip = _mm_or_pd(_mm_cmpgt_pd(x, high), _mm_cmple_pd(x, low));
        clips = _mm_sub_epi64(clips, _mm_castpd_si128(clip));  // all ones is -1
    }
    double lanes[2];
    _mm_storeu_pd(lanes, largest);
    peak = lanes[1] > lanes[0] ? lanes[1] : lanes[0];
    std::uint64_t counts[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), clips);
    clipped += counts[0] + counts[1];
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
