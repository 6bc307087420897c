#include "plugin/parameters.h"

#include <cmath>

namespace sorvanta {

const char ParameterTypes[] = "DWORD DWORD DWORD DWORD";

double FactorFromStored(std::uint32_t stored) noexcept
{
    return static_cast<double>(stored) * 0.01;
}

std::uint32_t StoredFromFactor(double factor) noexcept
{
    constexpr double kTwoTo32 = 4294967296.0;
    const double scaled = std::trunc(factor * 100.0);
    if (!std::isfinite(scaled)) return 0;
    // The low 32 bits of the integer, also for negative and huge products:
    // fmod is exact, so this is the integer modulo 2^32.
    double low = std::fmod(scaled, kTwoTo32);
    if (low < 0.0) low += kTwoTo32;
    return static_cast<std::uint32_t>(low);
}

} // namespace sorvanta
