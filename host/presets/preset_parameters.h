// The four parameters as presets store them, seen from the host: the
// checks on stored texts and on option values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "include/sorvanta_parameters.h"

namespace sorvanta::host {

// The host reads names, units and ranges from the one table; these names
// keep its callers short.
inline constexpr const auto& kParameters = kParameterTable;
inline constexpr std::size_t kDelay = kDelayIndex;

// One optional value per parameter: what the options set, or what a preset
// file holds.
using ParameterValues = std::array<std::optional<std::int32_t>, kParameterCount>;

// A decimal whole number, optionally signed, with spaces or tabs around it;
// nullopt for anything else.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text);

// A stored text as the plug-in will read it: a whole number that fits the
// 32-bit signed form presets are written in. Throws HostError naming
// `origin` and the parameter when it is not one.
std::int32_t ParseStoredValue(std::string_view text, const ParameterInfo& parameter, const std::string& origin);

// What the plug-in makes of a stored value, as "4294967276 % (a factor of
// 42949672.76)" or "a delay of 300 ms".
std::string StoredValueMeaning(std::int32_t value, const ParameterInfo& parameter);

// Throws HostError naming `origin` when a stored value of a parameter that
// an option sets lies outside the option's range: the plug-in reads it as
// it is, far from anything the settings window or the options can set.
void RequireOptionRange(std::int32_t value, const ParameterInfo& parameter, const std::string& origin);

// The names of the parameters that have a value (`present`) or lack one,
// as "DryOut, ExVol and Delay".
std::string NameList(const ParameterValues& values, bool present);

} // namespace sorvanta::host
