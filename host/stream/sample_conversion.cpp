#include "host/stream/sample_conversion.h"

#include "dsp/cpu_features.h"
#include "host/stream/fetch_ahead.h"
#include "host/stream/vector_paths.h"

namespace sorvanta::host {
namespace {

template <typename Stored>
std::uint64_t InterleaveScalar(std::size_t first, std::size_t frames, const double* left, const double* right,
                               const IntegerQuantiser& q, Stored* out)
{
    std::uint64_t nonFinite = 0;
    const std::size_t stride = right != nullptr ? 2 : 1;
    for (std::size_t i = first; i < frames; ++i) {
        out[stride * i] = static_cast<Stored>(QuantiseSample(left[i], q));
        nonFinite += IsFinite(left[i]) ? 0 : 1;
        if (right == nullptr) continue;
        out[stride * i + 1] = static_cast<Stored>(QuantiseSample(right[i], q));
        nonFinite += IsFinite(right[i]) ? 0 : 1;
    }
    return nonFinite;
}

#if defined(__SSE2__)
// The stereo case two frames at a time, with the same operations in the
// same order as QuantiseSample(). The compiler leaves the scalar loop
// unvectorised: its select and comparisons might raise floating-point
// exceptions that the scalar order would not.
class StereoQuantiser {
public:
    explicit StereoQuantiser(const IntegerQuantiser& q)
        : fullScale_(_mm_set1_pd(q.fullScale)),
          lowest_(_mm_set1_pd(-q.fullScale)),
          highest_(_mm_set1_pd(q.fullScale - 1.0)),
          justify_(_mm_set1_pd(q.justify))
    {
    }

    // Two samples of one channel, as two 32-bit integers in the low half;
    // adds one to a lane of `finiteCounts` for each that was finite.
    __m128i Quantise(const double* unit, __m128i& finiteCounts) const
    {
        const __m128d value = _mm_loadu_pd(unit);
        const __m128d finite = _mm_cmple_pd(_mm_and_pd(value, magnitude_), largest_);
        finiteCounts = _mm_sub_epi64(finiteCounts, _mm_castpd_si128(finite));  // all ones is -1
        __m128d scaled = _mm_and_pd(_mm_mul_pd(value, fullScale_), finite);
        scaled = _mm_max_pd(scaled, lowest_);
        scaled = _mm_min_pd(scaled, highest_);
        scaled = _mm_sub_pd(_mm_add_pd(scaled, shift_), shift_);
        return _mm_cvttpd_epi32(_mm_mul_pd(scaled, justify_));
    }

private:
    const __m128d magnitude_ = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d largest_ = _mm_set1_pd(std::numeric_limits<double>::max());
    const __m128d shift_ = _mm_set1_pd(kRoundingShift);
    const __m128d fullScale_;
    const __m128d lowest_;
    const __m128d highest_;
    const __m128d justify_;
};

std::uint64_t CountedFinite(__m128i finiteCounts)
{
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), finiteCounts);
    return lanes[0] + lanes[1];
}

// Two interleaved frames, as 32-bit integers in one register, stored in the
// file's sample width.
void StoreFrames(__m128i frames, short* out) noexcept
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(frames, frames));
}

void StoreFrames(__m128i frames, int* out) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), frames);
}

template <typename Sample>
std::size_t InterleavePairs(std::size_t frames, const double* left, const double* right, const IntegerQuantiser& q,
                            Sample* out, std::uint64_t& nonFinite)
{
    const StereoQuantiser quantiser(q);
    __m128i finiteCounts = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        StoreFrames(_mm_unpacklo_epi32(quantiser.Quantise(left + i, finiteCounts),
                                       quantiser.Quantise(right + i, finiteCounts)),
                    out + 2 * i);
    }
    nonFinite += 2 * i - CountedFinite(finiteCounts);
    return i;
}
#endif

#if defined(SORVANTA_HAS_AVX_PATH)
// The same four frames at a time where the processor has AVX: with the
// data in the cache, the conversion is bound by instruction count.
constexpr int kSetBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

struct WideQuantiser {
    __m256d magnitude, largest, shift, fullScale, lowest, highest, justify;
};

// Sets `finiteMask` to one bit per finite sample.
__attribute__((target("avx"))) inline __m128i QuantiseFour(const WideQuantiser& q, const double* unit,
                                                           int& finiteMask)
{
    const __m256d value = _mm256_loadu_pd(unit);
    const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(value, q.magnitude), q.largest, _CMP_LE_OQ);
    finiteMask = _mm256_movemask_pd(finite);
    __m256d scaled = _mm256_and_pd(_mm256_mul_pd(value, q.fullScale), finite);
    scaled = _mm256_max_pd(scaled, q.lowest);
    scaled = _mm256_min_pd(scaled, q.highest);
    scaled = _mm256_sub_pd(_mm256_add_pd(scaled, q.shift), q.shift);
    return _mm256_cvttpd_epi32(_mm256_mul_pd(scaled, q.justify));
}

template <typename Stored>
__attribute__((target("avx"))) std::size_t InterleaveQuads(std::size_t frames, const double* left,
                                                           const double* right, const IntegerQuantiser& q,
                                                           Stored* out, std::uint64_t& nonFinite)
{
    const WideQuantiser wide{_mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)),
                             _mm256_set1_pd(std::numeric_limits<double>::max()),
                             _mm256_set1_pd(kRoundingShift),
                             _mm256_set1_pd(q.fullScale),
                             _mm256_set1_pd(-q.fullScale),
                             _mm256_set1_pd(q.fullScale - 1.0),
                             _mm256_set1_pd(q.justify)};
    // Counted here rather than through `nonFinite`, which the compiler
    // would have to store on every round in case `out` overlaps it.
    std::uint64_t finiteCount = 0;
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        int leftMask = 0;
        int rightMask = 0;
        const __m128i l = QuantiseFour(wide, left + i, leftMask);
        const __m128i r = QuantiseFour(wide, right + i, rightMask);
        finiteCount += static_cast<std::uint64_t>(kSetBits[leftMask] + kSetBits[rightMask]);
        const __m128i first = _mm_unpacklo_epi32(l, r);
        const __m128i second = _mm_unpackhi_epi32(l, r);
        if constexpr (sizeof(Stored) == 2) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(first, second));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), first);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), second);
        }
    }
    nonFinite += 2 * i - finiteCount;
    return i;
}

// Eight frames at a time where AVX-512 runs at full clock: the same
// operations on every sample as the quads', in one register for eight.
// (GCC 12 takes the undefined pass-through operand inside its own 512-bit
// max, min and half extraction for an uninitialised variable of ours.)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct WiderQuantiser {
    __m512d magnitude, largest, fullScale, lowest, highest, justify;
};

// Rounds as the shift in QuantiseSample() does, to the nearest and ties to
// even, in one instruction that ignores the rounding mode: the same values
// for everything within the saturated range. A justification of 1 (16-bit
// files in shorts, 32-bit in ints) leaves nothing to multiply, and the
// rounding goes into the conversion itself.
template <bool Justified>
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) inline __m256i QuantiseEight(
    const WiderQuantiser& q, const double* unit, __mmask8& finite)
{
    constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    const __m512d value = _mm512_loadu_pd(unit);
    finite = _mm512_cmp_pd_mask(_mm512_and_pd(value, q.magnitude), q.largest, _CMP_LE_OQ);
    __m512d scaled = _mm512_maskz_mul_pd(finite, value, q.fullScale);
    scaled = _mm512_max_pd(scaled, q.lowest);
    scaled = _mm512_min_pd(scaled, q.highest);
    if constexpr (Justified) {
        return _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_roundscale_pd(scaled, kNearest), q.justify));
    } else {
        return _mm512_cvt_roundpd_epi32(scaled, kNearest);
    }
}

template <bool Justified, typename Stored>
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) std::size_t InterleaveEightsOf(
    std::size_t frames, const double* left, const double* right, const WiderQuantiser& wide, Stored* out,
    std::uint64_t& nonFinite)
{
    std::size_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        __mmask8 leftFinite = 0;
        __mmask8 rightFinite = 0;
        const __m256i l = QuantiseEight<Justified>(wide, left + i, leftFinite);
        const __m256i r = QuantiseEight<Justified>(wide, right + i, rightFinite);
        // Nearly every sample is finite: counted only where one is not.
        if ((leftFinite & rightFinite) != 0xFF) {
            nonFinite += static_cast<std::uint64_t>(16 - __builtin_popcount(leftFinite) - __builtin_popcount(rightFinite));
        }
        // Frames 0, 1, 4, 5 and 2, 3, 6, 7, each left then right.
        const __m256i low = _mm256_unpacklo_epi32(l, r);
        const __m256i high = _mm256_unpackhi_epi32(l, r);
        if constexpr (sizeof(Stored) == 2) {
            // Packing works within each half, which puts the frames in order.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), _mm256_packs_epi32(low, high));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), _mm256_permute2x128_si256(low, high, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 8),
                                _mm256_permute2x128_si256(low, high, 0x31));
        }
    }
    return i;
}

template <typename Stored>
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) std::size_t InterleaveEights(
    std::size_t frames, const double* left, const double* right, const IntegerQuantiser& q, Stored* out,
    std::uint64_t& nonFinite)
{
    const WiderQuantiser wide{_mm512_castsi512_pd(_mm512_set1_epi64(0x7FFFFFFFFFFFFFFF)),
                              _mm512_set1_pd(std::numeric_limits<double>::max()),
                              _mm512_set1_pd(q.fullScale),
                              _mm512_set1_pd(-q.fullScale),
                              _mm512_set1_pd(q.fullScale - 1.0),
                              _mm512_set1_pd(q.justify)};
    // Counted here rather than through `nonFinite`, which the compiler
    // would have to store on every round in case `out` overlaps it.
    std::uint64_t count = 0;
    const std::size_t done = q.justify == 1.0 ? InterleaveEightsOf<false>(frames, left, right, wide, out, count)
                                              : InterleaveEightsOf<true>(frames, left, right, wide, out, count);
    nonFinite += count;
    return done;
}

// Eight 16-bit frames, where AVX-512 runs at full clock: one permutation
// sorts the left samples into the low half and the right into the high,
// both widen at once, and each half converts to eight doubles.
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) std::size_t DeinterleaveEights(
    const short* in, std::size_t frames, double scale, double* left, double* right)
{
    const __m256i byChannel = _mm256_setr_epi16(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m512d wideScale = _mm512_set1_pd(scale);
    std::size_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        FetchAhead(in + 2 * i);
        const __m256i frames8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * i));
        const __m512i widened = _mm512_cvtepi16_epi32(_mm256_permutexvar_epi16(byChannel, frames8));
        const __m512d l = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(widened, 0));
        const __m512d r = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(widened, 1));
        _mm512_storeu_pd(left + i, _mm512_mul_pd(l, wideScale));
        _mm512_storeu_pd(right + i, _mm512_mul_pd(r, wideScale));
    }
    return i;
}
#pragma GCC diagnostic pop

// Four 16-bit frames: the halves of each pair sorted into four left and
// four right samples, widened to 32 bits and converted to doubles.
__attribute__((target("avx"))) std::size_t DeinterleaveQuads(const short* in, std::size_t frames, double scale,
                                                             double* left, double* right)
{
    const __m128i byChannel = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
    const __m256d wideScale = _mm256_set1_pd(scale);
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        FetchAhead(in + 2 * i);
        const __m128i frames4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m128i sorted = _mm_shuffle_epi8(frames4, byChannel);
        const __m128i l = _mm_cvtepi16_epi32(sorted);
        const __m128i r = _mm_cvtepi16_epi32(_mm_srli_si128(sorted, 8));
        _mm256_storeu_pd(left + i, _mm256_mul_pd(_mm256_cvtepi32_pd(l), wideScale));
        _mm256_storeu_pd(right + i, _mm256_mul_pd(_mm256_cvtepi32_pd(r), wideScale));
    }
    return i;
}
#endif


template <typename Stored>
std::uint64_t Interleave(ConversionPath path, std::size_t frames, const double* left, const double* right,
                         const IntegerQuantiser& q, Stored* out)
{
    std::uint64_t nonFinite = 0;
    std::size_t done = 0;
    if (right != nullptr) {
        switch (AvailableConversionPath(path)) {
#if defined(SORVANTA_HAS_AVX_PATH)
        case ConversionPath::Avx512:
            done = InterleaveEights(frames, left, right, q, out, nonFinite);
            done += InterleaveQuads(frames - done, left + done, right + done, q, out + 2 * done, nonFinite);
            break;
        case ConversionPath::Avx: done = InterleaveQuads(frames, left, right, q, out, nonFinite); break;
#endif
#if defined(__SSE2__)
        case ConversionPath::Sse2: done = InterleavePairs(frames, left, right, q, out, nonFinite); break;
#endif
        default: break;
        }
    }
    return nonFinite + InterleaveScalar(done, frames, left, right, q, out);
}

} // namespace

ConversionPath AvailableConversionPath(ConversionPath wanted)
{
#if defined(SORVANTA_HAS_AVX_PATH)
    if (wanted == ConversionPath::Best) wanted = ConversionPath::Avx512;
    if (wanted == ConversionPath::Avx512 && !ProcessorHasFastAvx512()) wanted = ConversionPath::Avx;
    if (wanted == ConversionPath::Avx && !ProcessorHasAvx()) wanted = ConversionPath::Sse2;
#else
    if (wanted == ConversionPath::Best || wanted == ConversionPath::Avx512 || wanted == ConversionPath::Avx) {
        wanted = ConversionPath::Sse2;
    }
#endif
#if !defined(__SSE2__)
    if (wanted == ConversionPath::Sse2) wanted = ConversionPath::Scalar;
#endif
    return wanted;
}

bool HasConversionPath(ConversionPath path) { return AvailableConversionPath(path) == path; }

void DeinterleaveStereo(const short* in, std::size_t frames, double scale, double* left, double* right,
                        ConversionPath path)
{
    std::size_t i = 0;
#if defined(SORVANTA_HAS_AVX_PATH)
    const ConversionPath available = AvailableConversionPath(path);
    if (available == ConversionPath::Avx512) i = DeinterleaveEights(in, frames, scale, left, right);
    if (available == ConversionPath::Avx512 || available == ConversionPath::Avx) {
        i += DeinterleaveQuads(in + 2 * i, frames - i, scale, left + i, right + i);
    }
#else
    (void)path;
#endif
    for (; i < frames; ++i) {
        left[i] = static_cast<double>(in[2 * i]) * scale;
        right[i] = static_cast<double>(in[2 * i + 1]) * scale;
    }
}

std::uint64_t InterleaveIntegers(std::size_t frames, const double* left, const double* right,
                                 const IntegerQuantiser& q, short* out, ConversionPath path)
{
    return Interleave(path, frames, left, right, q, out);
}

std::uint64_t InterleaveIntegers(std::size_t frames, const double* left, const double* right,
                                 const IntegerQuantiser& q, int* out, ConversionPath path)
{
    return Interleave(path, frames, left, right, q, out);
}

} // namespace sorvanta::host
