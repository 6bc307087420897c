#include "host/analysis/finite_samples.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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

#if defined(__SSE2__)
// x - x is 0 for a finite x and NaN otherwise; the compiler will not
// vectorise a floating-point test itself, in case it raises an exception.
inline __m128d NonFiniteMask(__m128d x)
{
    const __m128d difference = _mm_sub_pd(x, x);
    return _mm_cmpunord_pd(difference, difference);
}
#endif

} // namespace

std::size_t CountNonFinite(const double* samples, std::size_t count)
{
    std::size_t i = 0;
    std::size_t nonFinite = 0;
#if defined(__SSE2__)
    __m128i counts = _mm_setzero_si128();
    for (; i + 2 <= count; i += 2) {
        // A mask lane is all ones, which is -1.
        counts = _mm_sub_epi64(counts, _mm_castpd_si128(NonFiniteMask(_mm_loadu_pd(samples + i))));
    }
    std::uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), counts);
    nonFinite = static_cast<std::size_t>(lanes[0] + lanes[1]);
#endif
    for (; i < count; ++i) nonFinite += IsFiniteBits(samples[i]) ? 0 : 1;
    return nonFinite;
}

void CopyZeroingNonFinite(const double* samples, std::size_t count, double* out)
{
    for (std::size_t i = 0; i < count; ++i) out[i] = IsFiniteBits(samples[i]) ? samples[i] : 0.0;
}

} // namespace sorvanta::host::analysis
