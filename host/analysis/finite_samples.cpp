#include "host/analysis/finite_samples.h"

#include <cstdint>
#include <cstring>

#include "dsp/cpu_features.h"
#include "host/analysis/sample_vectors.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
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
// itself, in case it raises an exception. `Doubles` is a vector of two
// (SSE2), four (AVX) or eight (AVX-512) samples, `Bits` the integers of the
// same size.
#if defined(__GNUC__)
typedef std::uint64_t Bits2 __attribute__((vector_size(16)));
typedef std::uint64_t Bits4 __attribute__((vector_size(32)));
typedef std::uint64_t Bits8 __attribute__((vector_size(64)));

template <class Doubles, class Bits>
__attribute__((always_inline)) inline Bits DifferenceBits(const double* at)
{
    Doubles x;
    std::memcpy(&x, at, sizeof x);
    const Doubles difference = x - x;
    Bits bits;
    std::memcpy(&bits, &difference, sizeof bits);
    return bits;
}

template <class Doubles, class Bits>
__attribute__((always_inline)) inline bool AnyNonFiniteInVectors(const double* samples, std::size_t count)
{
    constexpr std::size_t kLanes = sizeof(Doubles) / sizeof(double);
    Bits a{}, b{}, c{}, d{};
    std::size_t i = 0;
    for (; i + 4 * kLanes <= count; i += 4 * kLanes) {
        a |= DifferenceBits<Doubles, Bits>(samples + i);
        b |= DifferenceBits<Doubles, Bits>(samples + i + kLanes);
        c |= DifferenceBits<Doubles, Bits>(samples + i + 2 * kLanes);
        d |= DifferenceBits<Doubles, Bits>(samples + i + 3 * kLanes);
    }
    const Bits all = (a | b) | (c | d);
    std::uint64_t any = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane) any |= all[lane];
    return any != 0 || CountEach(samples + i, count - i) > 0;
}

__attribute__((target("avx512f"))) bool AnyNonFiniteAvx512(const double* samples, std::size_t count)
{
    return AnyNonFiniteInVectors<Doubles8, Bits8>(samples, count);
}

__attribute__((target("avx"))) bool AnyNonFiniteAvx(const double* samples, std::size_t count)
{
    return AnyNonFiniteInVectors<Doubles4, Bits4>(samples, count);
}

bool AnyNonFiniteSse2(const double* samples, std::size_t count)
{
    return AnyNonFiniteInVectors<Doubles2, Bits2>(samples, count);
}
#endif

bool AnyNonFinite(const double* samples, std::size_t count)
{
#if defined(SORVANTA_FINITE_SCAN_AVX)
    if (ProcessorHasFastAvx512()) return AnyNonFiniteAvx512(samples, count);
    if (ProcessorHasAvx()) return AnyNonFiniteAvx(samples, count);
#endif
#if defined(__GNUC__)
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
