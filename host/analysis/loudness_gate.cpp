/*
 * Turns the stored step energies into one loudness figure in two passes over the overlapping
 * blocks. The first pass averages the blocks above the fixed gate, and that average sets the gate
 * for the second. Averaging is done on energies, with the logarithm taken last.
 */
#include "host/analysis/loudness_gate.h"

#include <cmath>

namespace sorvanta::host::analysis {
namespace {

constexpr std::size_t kStepsPerBlock = 4;
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;

double Lufs(double meanSquare) { return -0.691 + 10.0 * std::log10(meanSquare); }

} // namespace

std::optional<double> LoudnessGate::Integrated() const
{
    if (steps_.size() < kStepsPerBlock) return std::nullopt;
    // Each step except the last three starts a block, so 6 steps give 3 blocks.
    const std::size_t blocks = steps_.size() - kStepsPerBlock + 1;
    const double blockFrames = static_cast<double>(kStepsPerBlock * stepFrames_);
    const auto meanSquare = [&](std::size_t block) {
        double sum = 0.0;
        for (std::size_t k = 0; k < kStepsPerBlock; ++k) sum += steps_[block + k];
        return sum / blockFrames;
    };
    // The mean square of the blocks above `gate`, in LUFS.
    const auto gatedLufs = [&](double gate) -> std::optional<double> {
        double sum = 0.0;
        std::size_t count = 0;
        for (std::size_t j = 0; j < blocks; ++j) {
            const double z = meanSquare(j);
            if (z > 0.0 && Lufs(z) > gate) {
                sum += z;
                ++count;
            }
        }
        if (count == 0) return std::nullopt;
        return Lufs(sum / static_cast<double>(count));
    };
    const auto ungated = gatedLufs(kAbsoluteGateLufs);
    if (!ungated) return std::nullopt;
    const double relativeGate = *ungated + kRelativeGateLu;
    // A first pass of -23 LUFS gates at -33; one of -65 would give -75, so -70 stays.
    return gatedLufs(relativeGate > kAbsoluteGateLufs ? relativeGate : kAbsoluteGateLufs);
}

} // namespace sorvanta::host::analysis
