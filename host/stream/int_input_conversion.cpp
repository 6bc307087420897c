// The 24- and 32-bit input's conversion in vectors: libsndfile hands those
// files over as 32-bit integers, which the compiler's loop widened one at
// a time. Every int is a double exactly, and each path multiplies it by
// the scale as the loop does, so they give the loop's samples bit for bit.
#include "host/stream/sample_conversion.h"

#include "dsp/cpu_features.h"
#include "host/stream/fetch_ahead.h"
#include "host/stream/vector_paths.h"

namespace sorvanta::host {
namespace {

#if defined(__SSE2__)
// Two frames: the pair of lefts and the pair of rights, each widened.
std::size_t DeinterleavePairs(const int* in, std::size_t frames, double scale, double* left, double* right)
{
    const __m128d wideScale = _mm_set1_pd(scale);
    std::size_t i = 0;
    for (; i + 2 <= frames; i += 2) {
        FetchAhead(in + 2 * i);
        const __m128i sorted = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i)),
                                                 _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_pd(left + i, _mm_mul_pd(_mm_cvtepi32_pd(sorted), wideScale));
        _mm_storeu_pd(right + i, _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(sorted, sorted)), wideScale));
    }
    return i;
}
#endif

#if defined(SORVANTA_HAS_AVX_PATH)
// Four frames: the lefts and rights of two halves gathered (as floats'
// bits, which AVX shuffles without AVX2), each four widened at once.
__attribute__((target("avx"))) std::size_t DeinterleaveQuads(const int* in, std::size_t frames, double scale,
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
        _mm256_storeu_pd(left + i, _mm256_mul_pd(_mm256_cvtepi32_pd(l), wideScale));
        _mm256_storeu_pd(right + i, _mm256_mul_pd(_mm256_cvtepi32_pd(r), wideScale));
    }
    return i;
}

// Eight frames, where AVX-512 runs at full clock: one permutation sorts
// the lefts into the low half and the rights into the high.
// (GCC 12 takes the undefined pass-through operand inside its own half
// extraction for an uninitialised variable of ours.)
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) std::size_t DeinterleaveEights(const int* in, std::size_t frames, double scale,
                                                                  double* left, double* right)
{
    const __m512i byChannel = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15);
    const __m512d wideScale = _mm512_set1_pd(scale);
    std::size_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        FetchAhead(in + 2 * i);
        const __m512i sorted = _mm512_permutexvar_epi32(byChannel, _mm512_loadu_si512(in + 2 * i));
        const __m512d l = _mm512_cvtepi32_pd(_mm512_castsi512_si256(sorted));
        const __m512d r = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(sorted, 1));
        _mm512_storeu_pd(left + i, _mm512_mul_pd(l, wideScale));
        _mm512_storeu_pd(right + i, _mm512_mul_pd(r, wideScale));
    }
    return i;
}
#pragma GCC diagnostic pop
#endif

} // namespace

void DeinterleaveStereo(const int* in, std::size_t frames, double scale, double* left, double* right,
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

} // namespace sorvanta::host
