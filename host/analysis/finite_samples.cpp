#include "host/analysis/finite_samples.h"

#include <cstdint>
#include <cstring>

#include "dsp/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#define SORVANTA_FINITE_SCAN_AVX 1
#endif

namespace sorvanta::host::analysis {
namespace {

constexpr std::uint64_t kExponent = 0x7FF0000000000000ull;

inline bool IsFiniteBits(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & kExponent) != kExponent;
}

std::size_t CountEach(const double* samples, std::size_t count)
{
    std::size_t nonFinite = 0;
    for (std::size_t i = 0; i < count; ++i) nonFinite += IsFiniteBits(samples[i]) ? 0 : 1;
    return nonFinite;
}

// Whether any of the samples is NaN or infinite. x - x is +0.0 for every
// finite x and NaN otherwise, so the bits of all the differences ORed
// together are zero exactly when every sample is finite: two instructions
// for a vector of samples, in four accumulators so that no chain runs
// through every vector. Nearly every block is clean, and then this is the
// whole scan; the compiler will not vectorise a floating-point test
// itself, in case it raises an exception.
#if defined(SORVANTA_FINITE_SCAN_AVX)
__attribute__((target("avx"))) bool AnyNonFiniteAvx(const double* samples, std::size_t count)
{
    __m256d a = _mm256_setzero_pd(), b = a, c = a, d = a;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256d w = _mm256_loadu_pd(samples + i);
        const __m256d x = _mm256_loadu_pd(samples + i + 4);
        const __m256d y = _mm256_loadu_pd(samples + i + 8);
        const __m256d z = _mm256_loadu_pd(samples + i + 12);
        a = _mm256_or_pd(a, _mm256_sub_pd(w, w));
        b = _mm256_or_pd(b, _mm256_sub_pd(x, x));
        c = _mm256_or_pd(c, _mm256_sub_pd(y, y));
        d = _mm256_or_pd(d, _mm256_sub_pd(z, z));
    }
    for (; i + 4 <= count; i += 4) {
        const __m256d w = _mm256_loadu_pd(samples + i);
        a = _mm256_or_pd(a, _mm256_sub_pd(w, w));
    }
    const __m256d all = _mm256_or_pd(_mm256_or_pd(a, b), _mm256_or_pd(c, d));
    const __m256i bits = _mm256_castpd_si256(all);
    return !_mm256_testz_si256(bits, bits) || CountEach(samples + i, count - i) > 0;
}
#endif

#if defined(__SSE2__)
bool AnyNonFiniteSse2(const double* samples, std::size_t count)
{
    __m128d a = _mm_setzero_pd(), b = a, c = a, d = a;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128d w = _mm_loadu_pd(samples + i);
        const __m128d x = _mm_loadu_pd(samples + i + 2);
        const __m128d y = _mm_loadu_pd(samples + i + 4);
        const __m128d z = _mm_loadu_pd(samples + i + 6);
        a = _mm_or_pd(a, _mm_sub_pd(w, w));
        b = _mm_or_pd(b, _mm_sub_pd(x, x));
        c = _mm_or_pd(c, _mm_sub_pd(y, y));
        d = _mm_or_pd(d, _mm_sub_pd(z, z));
    }
    const __m128i bits = _mm_castpd_si128(_mm_or_pd(_mm_or_pd(a, b), _mm_or_pd(c, d)));
    const bool anyInVectors = _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF;
    return anyInVectors || CountEach(samples + i, count - i) > 0;
}
#endif

bool AnyNonFinite(const double* samples, std::size_t count)
{
#if defined(SORVANTA_FINITE_SCAN_AVX)
    if (ProcessorHasAvx()) return AnyNonFiniteAvx(samples, count);
#endif
#if defined(__SSE2__)
    return AnyNonFiniteSse2(samples, count);
#else
    return CountEach(samples, count) > 0;
#endif
}

} // namespace

std::size_t CountNonFinite(const double* samples, std::size_t count)
{
    // Rare: only a block with a NaN or an infinity is counted one by one.
    return AnyNonFinite(samples, count) ? CountEach(samples, count) : 0;
}

void CopyZeroingNonFinite(const double* samples, std::size_t count, double* out)
{
    for (std::size_t i = 0; i < count; ++i) out[i] = IsFiniteBits(samples[i]) ? samples[i] : 0.0;
}

} // namespace sorvanta::host::analysis
