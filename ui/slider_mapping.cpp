/*
 * Stateless conversions between factors and whole percentages, plus the label texts, which share
 * one formatting helper.
 */
#include "ui/slider_mapping.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace sorvanta::ui {
namespace {

std::string Formatted(const char* format, int value)
{
    // The longest text, "-2147483648 ms", takes 15 bytes with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

int PositionFromFactor(double factor) noexcept
{
    const double percent = std::trunc(factor * 100.0);
    // Both limits are tested before the cast because converting an out-of-range double to int is
    // undefined.
    if (!(percent >= std::numeric_limits<int>::min())) return std::numeric_limits<int>::min(); // also NaN
    if (percent > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(percent);
}

double FactorFromPosition(int position) noexcept { return static_cast<double>(position) * 0.01; }

std::string PercentLabel(int percent) { return Formatted("%i %%", percent); }

DelayLabels DelayLabelsFor(int delayMs)
{
    // The minus sign stays: -250 gives "-250 ms" and "0 ms".
    if (delayMs < 0) return {Formatted("%i ms", delayMs), "0 ms"};
    return {"0 ms", Formatted("%i ms", delayMs)};
}

} // namespace sorvanta::ui
