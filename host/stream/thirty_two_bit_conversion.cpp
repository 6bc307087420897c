// The conversions of 32-bit samples in vectors: float files both ways,
// and on the way in the 32-bit integers that libsndfile hands over for 24-
// and 32-bit files. The compiler left their loops scalar. Widening a float
// or an int to a double is exact, each path multiplies by the scale as the
// loop does, and narrowing rounds as the scalar conversion does, so every
// path gives the loop's samples bit for bit, NaN and infinities included.
#include "host/stream/sample_conversion.h"

#include "dsp/cpu_features.h"
#include "host/stream/fetch_ahead.h"
#include "host/stream/vector_paths.h"

namespace sorvanta::host {
namespace {

// The input's kernels sort a block's lefts from its rights as 32-bit
// lanes, whatever they hold; only the widening to doubles differs.
#if defined(__SSE2__)
inline __m128d WidenTwo(__m128i lanes, float) { return _mm_cvtps_pd(_mm_castsi128_ps(lanes)); }
inline __m128d WidenTwo(__m128i lanes, int) { return _mm_cvtepi32_pd(lanes); }

// Two frames: the pair of lefts and the pair of rights widened.
template <typename Stored>
std::size_t DeinterleavePairs(const Stored* in, std::size_t frames, double scale, double* left, double* right)
{
    const __m128d wideScale = _mm_set1_pd(scale);
    std::size_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        FetchAhead(in + 2 * i);
        const __m128i sorted = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i)),
                                                 _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_pd(left + i, _mm_mul_pd(WidenTwo(sorted, Stored{}), wideScale));
        _mm_storeu_pd(right + i, _mm_mul_pd(WidenTwo(_mm_unpackhi_epi64(sorted, sorted), Stored{}), wideScale));
    }
    return i;
}

std::size_t InterleavePairs(std::size_t frames, const double* left, const double* right, float* out)
{
    std::size_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        const __m128 l = _mm_cvtpd_ps(_mm_loadu_pd(left + i));
        const __m128 r = _mm_cvtpd_ps(_mm_loadu_pd(right + i));
        _mm_storeu_ps(out + 2 * i, _mm_unpacklo_ps(l, r));
    }
    return i;
}
#endif

#if defined(SORVANTA_HAS_AVX_PATH)
__attribute__((target("avx"))) inline __m256d WidenFour(__m128i lanes, float)
{
    return _mm256_cvtps_pd(_mm_castsi128_ps(lanes));
}
__attribute__((target("avx"))) inline __m256d WidenFour(__m128i lanes, int) { return _mm256_cvtepi32_pd(lanes); }

// Four frames: the lefts and rights of the two halves gathered (as floats'
// bits, which AVX shuffles without AVX2), each four widened at once.
template <typename Stored>
__attribute__((target("avx"))) std::size_t DeinterleaveQuads(const Stored* in, std::size_t frames, double scale,
                                                             double* left, double* right)
{
    const __m256d wideScale = _mm256_set1_pd(scale);
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        FetchAhead(in + 2 * i);
        const __m128 low = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i)));
        const __m128 high = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 4)));
        const __m128i l = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i r = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
        _mm256_storeu_pd(left + i, _mm256_mul_pd(WidenFour(l, Stored{}), wideScale));
        _mm256_storeu_pd(right + i, _mm256_mul_pd(WidenFour(r, Stored{}), wideScale));
    }
    return i;
}

__attribute__((target("avx"))) std::size_t InterleaveQuads(std::size_t frames, const double* left,
                                                           const double* right, float* out)
{
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm256_cvtpd_ps(_mm256_loadu_pd(left + i));
        const __m128 r = _mm256_cvtpd_ps(_mm256_loadu_pd(right + i));
        _mm_storeu_ps(out + 2 * i, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(out + 2 * i + 4, _mm_unpackhi_ps(l, r));
    }
    return i;
}

// Eight frames, where AVX-512 runs at full clock: one permutation sorts
// the lefts into the low half and the rights into the high, and back.
// (GCC 12 takes the undefined pass-through operand inside its own 512-bit
// conversions and half extraction for an uninitialised variable of ours.)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) inline __m512d WidenEight(__m256i lanes, float)
{
    return _mm512_cvtps_pd(_mm256_castsi256_ps(lanes));
}
__attribute__((target("avx512f"))) inline __m512d WidenEight(__m256i lanes, int) { return _mm512_cvtepi32_pd(lanes); }

template <typename Stored>
__attribute__((target("avx512f"))) std::size_t DeinterleaveEights(const Stored* in, std::size_t frames, double scale,
                                                                  double* left, double* right)
{
    const __m512i byChannel = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m512d wideScale = _mm512_set1_pd(scale);
    std::size_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        FetchAhead(in + 2 * i);
        const __m512i sorted = _mm512_permutexvar_epi32(byChannel, _mm512_loadu_si512(in + 2 * i));
        const __m512d l = WidenEight(_mm512_castsi512_si256(sorted), Stored{});
        const __m512d r = WidenEight(_mm512_extracti64x4_epi64(sorted, 1), Stored{});
        _mm512_storeu_pd(left + i, _mm512_mul_pd(l, wideScale));
        _mm512_storeu_pd(right + i, _mm512_mul_pd(r, wideScale));
    }
    return i;
}

__attribute__((target("avx512f"))) std::size_t InterleaveEights(std::size_t frames, const double* left,
                                                                const double* right, float* out)
{
    const __m512i byFrame = _mm512_setr_epi32(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    std::size_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256 l = _mm512_cvtpd_ps(_mm512_loadu_pd(left + i));
        const __m256 r = _mm512_cvtpd_ps(_mm512_loadu_pd(right + i));
        const __m512d both =
            _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(l)), _mm256_castps_pd(r), 1);
        _mm512_storeu_ps(out + 2 * i, _mm512_permutexvar_ps(byFrame, _mm512_castpd_ps(both)));
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

// Float or 32-bit integer stereo into doubles, on the widest path there is.
template <typename Stored>
void DeinterleaveThirtyTwoBit(const Stored* in, std::size_t frames, double scale, double* left, double* right,
                              ConversionPath path)
{
    std::size_t i = 0;
    switch (AvailableConversionPath(path)) {
#if defined(SORVANTA_HAS_AVX_PATH)
    case ConversionPath::Avx512:
        i = DeinterleaveEights(in, frames, scale, left, right);
        i += DeinterleaveQuads(in + 2 * i, frames - i, scale, left + i, right + i);
        break;
    case ConversionPath::Avx: i = DeinterleaveQuads(in, frames, scale, left, right); break;
#endif
#if defined(__SSE2__)
    case ConversionPath::Sse2: i = DeinterleavePairs(in, frames, scale, left, right); break;
#endif
    default: break;
    }
    for (; i < frames; ++i) {
        left[i] = static_cast<double>(in[2 * i]) * scale;
        right[i] = static_cast<double>(in[2 * i + 1]) * scale;
    }
}

} // namespace

void DeinterleaveStereo(const float* in, std::size_t frames, double scale, double* left, double* right,
                        ConversionPath path)
{
    DeinterleaveThirtyTwoBit(in, frames, scale, left, right, path);
}

void DeinterleaveStereo(const int* in, std::size_t frames, double scale, double* left, double* right,
                        ConversionPath path)
{
    DeinterleaveThirtyTwoBit(in, frames, scale, left, right, path);
}

void InterleaveStereo(std::size_t frames, const double* left, const double* right, float* out, ConversionPath path)
{
    std::size_t i = 0;
    switch (AvailableConversionPath(path)) {
#if defined(SORVANTA_HAS_AVX_PATH)
    case ConversionPath::Avx512:
        i = InterleaveEights(frames, left, right, out);
        i += InterleaveQuads(frames - i, left + i, right + i, out + 2 * i);
        break;
    case ConversionPath::Avx: i = InterleaveQuads(frames, left, right, out); break;
#endif
#if defined(__SSE2__)
    case ConversionPath::Sse2: i = InterleavePairs(frames, left, right, out); break;
#endif
    default: break;
    }
    for (; i < frames; ++i) {
        out[2 * i] = static_cast<float>(left[i]);
        out[2 * i + 1] = static_cast<float>(right[i]);
    }
}

} // namespace sorvanta::host
