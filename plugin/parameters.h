// The effect's four stored parameters: keys, type list, defaults, and the
// conversions between stored values and the record's fields.
//
// Order is fixed everywhere: DryOut, ExVol, Delay, FacFading.
#pragma once

#include <cstdint>

namespace sorvanta {

struct ParameterSet {
    std::uint32_t dryOut;    // percent
    std::uint32_t exVol;     // percent
    std::uint32_t delay;     // milliseconds, the 32 bits of a signed value
    std::uint32_t facFading; // percent
};

extern const char* const ParameterNames[4];
extern const char ParameterTypes[];

// A record created from a store starts from these.
constexpr ParameterSet kCreationDefaults{100, 80, 6, 90};
// A store loaded into an existing record starts from these: only the dry
// level differs.
constexpr ParameterSet kLoadDefaults{50, 80, 6, 90};

// percent -> factor: exact conversion to double, then × 0.01, unclamped.
double FactorFromStored(std::uint32_t stored) noexcept;
// factor -> percent: × 100.0, truncated toward zero, low 32 bits. Not
// rounded, so 0.29 comes back as 28.
std::uint32_t StoredFromFactor(double factor) noexcept;

} // namespace sorvanta
