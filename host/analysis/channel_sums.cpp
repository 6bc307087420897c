#include "host/analysis/channel_sums.h"

#include <cmath>
#include <limits>

namespace sorvanta::host::analysis {
namespace {

// 10 log10(numerator / denominator) for energies; nullopt when both are
// zero, minus or plus infinity when one is.
std::optional<double> EnergyRatioDb(double numerator, double denominator)
{
    if (denominator <= 0.0 && numerator <= 0.0) return std::nullopt;
    if (denominator <= 0.0) return std::numeric_limits<double>::infinity();
    if (numerator <= 0.0) return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(numerator / denominator);
}

} // namespace

std::optional<double> ChannelSums::Correlation() const
{
    if (leftSquares <= 0.0 || rightSquares <= 0.0) return std::nullopt;
    const double r = products / std::sqrt(leftSquares * rightSquares);
    // Rounding can carry a perfectly correlated pair a hair past ±1.
    return std::fmax(-1.0, std::fmin(1.0, r));
}

std::optional<double> ChannelSums::SideToMidDb() const { return EnergyRatioDb(sideSquares, midSquares); }

std::optional<double> ChannelSums::BalanceDb() const { return EnergyRatioDb(leftSquares, rightSquares); }

std::optional<double> ChannelSums::MonoChangeDb() const
{
    return EnergyRatioDb(midSquares, 0.5 * (leftSquares + rightSquares));
}

} // namespace sorvanta::host::analysis
