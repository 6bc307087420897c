// The effect's four stored parameters as the plug-in keeps them: keys, type
// list and defaults read from the parameter table, and the conversions
// between stored values and the record's fields.
#pragma once

#include <array>
#include <cstdint>

#include "include/sorvanta_parameters.h"

namespace sorvanta {

// In the table's order: DryOut, ExVol, Delay, FacFading.
struct ParameterSet {
    std::uint32_t dryOut;    // percent
    std::uint32_t exVol;     // percent
    std::uint32_t delay;     // milliseconds, the 32 bits of a signed value
    std::uint32_t facFading; // percent
};

namespace parameter_table {

constexpr std::array<const char*, kParameterCount> Keys() noexcept
{
    std::array<const char*, kParameterCount> keys{};
    for (std::size_t i = 0; i < kParameterCount; ++i) keys[i] = kParameterTable[i].key;
    return keys;
}

constexpr ParameterSet Defaults(std::int32_t ParameterInfo::*which) noexcept
{
    const auto stored = [which](std::size_t index) {
        return static_cast<std::uint32_t>(kParameterTable[index].*which);
    };
    return ParameterSet{stored(kDryOutIndex), stored(kExVolIndex), stored(kDelayIndex), stored(kFacFadingIndex)};
}

} // namespace parameter_table

// The stored names, for the preset reader and writer.
inline constexpr std::array<const char*, kParameterCount> ParameterNames = parameter_table::Keys();
// One 32-bit value each.
extern const char ParameterTypes[];

// A record created from a store starts from these.
inline constexpr ParameterSet kCreationDefaults = parameter_table::Defaults(&ParameterInfo::creationDefault);
// A store loaded into an existing record starts from these.
inline constexpr ParameterSet kLoadDefaults = parameter_table::Defaults(&ParameterInfo::loadDefault);

// percent -> factor: exact conversion to double, then × 0.01, unclamped.
double FactorFromStored(std::uint32_t stored) noexcept;
// factor -> percent: × 100.0, truncated toward zero, low 32 bits. Not
// rounded, so 0.29 comes back as 28.
std::uint32_t StoredFromFactor(double factor) noexcept;

} // namespace sorvanta
