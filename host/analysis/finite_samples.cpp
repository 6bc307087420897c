#include "host/analysis/finite_samples.h"

#include <cstdint>
#include <cstring>

namespace sorvanta::host::analysis {
namespace {

constexpr std::uint64_t kExponent = 0x7FF0000000000000ull;

// On the bits, which the compiler turns into vector code: a floating-point
// test (std::isfinite) stays a call or a branch per sample.
inline bool IsFiniteBits(double x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & kExponent) != kExponent;
}

} // namespace

std::size_t CountNonFinite(const double* samples, std::size_t count)
{
    std::size_t nonFinite = 0;
    for (std::size_t i = 0; i < count; ++i) nonFinite += IsFiniteBits(samples[i]) ? 0 : 1;
    return nonFinite;
}

void CopyZeroingNonFinite(const double* samples, std::size_t count, double* out)
{
    for (std::size_t i = 0; i < count; ++i) out[i] = IsFiniteBits(samples[i]) ? samples[i] : 0.0;
}

} // namespace sorvanta::host::analysis
