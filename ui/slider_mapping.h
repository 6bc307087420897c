// Between the record's values, the sliders' positions and the labels'
// texts. The window converts by the same rules as the stored presets: a
// factor becomes a percentage by × 100.0 truncated toward zero, a
// percentage a factor by × 0.01, so 0.29 shows as 28.
#pragma once

#include <cstdint>
#include <string>

#include "include/sorvanta_parameters.h"

namespace sorvanta::ui {

struct SliderRange {
    int minimum;
    int maximum;
};

// What a person may set, from the parameter table.
constexpr SliderRange SliderRangeOf(const ParameterInfo& parameter) noexcept
{
    return {parameter.minimum, parameter.maximum};
}

inline constexpr SliderRange kPercentRange = SliderRangeOf(kParameterTable[kDryOutIndex]); // DryOut and ExVol
inline constexpr SliderRange kDelayRange = SliderRangeOf(kParameterTable[kDelayIndex]);
static_assert(kParameterTable[kExVolIndex].minimum == kPercentRange.minimum &&
                  kParameterTable[kExVolIndex].maximum == kPercentRange.maximum,
              "DryOut and ExVol share one slider range");

// factor × 100.0, truncated toward zero. A product beyond the 32-bit range
// (a stored DryOut above 2147483647) saturates instead of wrapping, so the
// slider shows the end nearest to the value.
int PositionFromFactor(double factor) noexcept;
// position × 0.01, the position converted exactly first.
double FactorFromPosition(int position) noexcept;

// "%i %%": "80 %".
std::string PercentLabel(int percent);

// The delay shows on the side its thumb lies toward; the other side reads
// "0 ms". Zero counts as the right side.
struct DelayLabels {
    std::string left;
    std::string right;
};
DelayLabels DelayLabelsFor(int delayMs);

} // namespace sorvanta::ui
