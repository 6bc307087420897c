#include "host/analysis/channel_sums.h"

#include <cmath>
#include <limits>

#include "host/analysis/sample_extremes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvanta::host::analysis {
namespace {

// 10 log10(numerator / denominator) for energies; nullopt when both are
// zero, minus or plus infinity when one is.
std::optional<double> EnergyRatioDb(double numerator, double denominator)
{
    if (denominator <= 0.0 && numerator <= 0.0) return std::nullopt;
    if (denominator <= 0.0) return std::numeric_limits<double>::infinity();
    if (numerator <= 0.0) return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(numerator / denominator);
}

#if defined(__SSE2__)
// The five sums in SSE2 lanes, {Σ L², Σ R²} and {Σ M², Σ S²}, and Σ L·R
// alone, two frames a round: each lane makes its scalar sum's own
// additions in the same order, frame by frame, so the sums are those of
// Add() to the bit. The samples are in registers by then, so the peak and
// the clips cost a few instructions more rather than another pass.
template <bool WithExtremes>
void AddFramesSse2(ChannelSums& sums, const double* left, const double* right, std::size_t frames,
                   SampleExtremes* extremes)
{
    __m128d squares = _mm_set_pd(sums.rightSquares, sums.leftSquares);
    __m128d midSide = _mm_set_pd(sums.sideSquares, sums.midSquares);
    double products = sums.products;
    const __m128d half = _mm_set1_pd(0.5);

    const __m128d signBit = _mm_set1_pd(-0.0);
    __m128d high = _mm_setzero_pd();
    __m128d low = _mm_setzero_pd();
    __m128d largest = _mm_setzero_pd();
    __m128i clips = _mm_setzero_si128();
    if constexpr (WithExtremes) {
        high = _mm_set1_pd(extremes->above);
        low = _mm_set1_pd(extremes->atOrBelow);
        largest = _mm_set1_pd(extremes->peak);
    }
    // maxpd gives its second operand when the first is NaN: a NaN sample
    // leaves the peak alone. A clip is all ones, which is -1.
    const auto extremesOf = [&](__m128d x) {
        largest = _mm_max_pd(_mm_andnot_pd(signBit, x), largest);
        const __m128d clip = _mm_or_pd(_mm_cmpgt_pd(x, high), _mm_cmple_pd(x, low));
        clips = _mm_sub_epi64(clips, _mm_castpd_si128(clip));
    };

    std::size_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        const __m128d l = _mm_loadu_pd(left + i);   // {l0, l1}
        const __m128d r = _mm_loadu_pd(right + i);  // {r0, r1}
        const __m128d first = _mm_unpacklo_pd(l, r);
        const __m128d second = _mm_unpackhi_pd(l, r);
        squares = _mm_add_pd(squares, _mm_mul_pd(first, first));
        squares = _mm_add_pd(squares, _mm_mul_pd(second, second));
        const __m128d mid = _mm_mul_pd(_mm_add_pd(l, r), half);
        const __m128d side = _mm_mul_pd(_mm_sub_pd(l, r), half);
        const __m128d firstMidSide = _mm_unpacklo_pd(mid, side);
        const __m128d secondMidSide = _mm_unpackhi_pd(mid, side);
        midSide = _mm_add_pd(midSide, _mm_mul_pd(firstMidSide, firstMidSide));
        midSide = _mm_add_pd(midSide, _mm_mul_pd(secondMidSide, secondMidSide));
        const __m128d product = _mm_mul_pd(l, r);
        products += _mm_cvtsd_f64(product);
        products += _mm_cvtsd_f64(_mm_unpackhi_pd(product, product));
        if constexpr (WithExtremes) {
            extremesOf(l);
            extremesOf(r);
        }
    }

    double lanes[2];
    _mm_storeu_pd(lanes, squares);
    sums.leftSquares = lanes[0];
    sums.rightSquares = lanes[1];
    _mm_storeu_pd(lanes, midSide);
    sums.midSquares = lanes[0];
    sums.sideSquares = lanes[1];
    sums.products = products;
    if (i < frames) sums.Add(left[i], right[i]);  // the odd frame out

    if constexpr (WithExtremes) {
        _mm_storeu_pd(lanes, largest);
        extremes->peak = lanes[1] > lanes[0] ? lanes[1] : lanes[0];
        std::uint64_t counts[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), clips);
        extremes->clipped += counts[0] + counts[1];
        if (i < frames) {
            extremes->Add(left + i, 1);
            extremes->Add(right + i, 1);
        }
    }
}
#endif

} // namespace

void ChannelSums::AddFrames(const double* left, const double* right, std::size_t frames, SampleExtremes* extremes)
{
#if defined(__SSE2__)
    if (extremes != nullptr) {
        AddFramesSse2<true>(*this, left, right, frames, extremes);
    } else {
        AddFramesSse2<false>(*this, left, right, frames, nullptr);
    }
#else
    // Summed in a local: through the members, the compiler would store
    // every sum each frame in case the samples alias them.
    ChannelSums sums = *this;
    for (std::size_t i = 0; i < frames; ++i) sums.Add(left[i], right[i]);
    *this = sums;
    if (extremes != nullptr) {
        extremes->Add(left, frames);
        extremes->Add(right, frames);
    }
#endif
}

std::optional<double> ChannelSums::Correlation() const
{
    if (leftSquares <= 0.0 || rightSquares <= 0.0) return std::nullopt;
    const double r = products / std::sqrt(leftSquares * rightSquares);
    // Rounding can carry a perfectly correlated pair a hair past ±1.
    return std::fmax(-1.0, std::fmin(1.0, r));
}

std::optional<double> ChannelSums::SideToMidDb() const { return EnergyRatioDb(sideSquares, midSquares); }

std::optional<double> ChannelSums::BalanceDb() const { return EnergyRatioDb(leftSquares, rightSquares); }

std::optional<double> ChannelSums::MonoChangeDb() const
{
    return EnergyRatioDb(midSquares, 0.5 * (leftSquares + rightSquares));
}

} // namespace sorvanta::host::analysis
