/*
 * Compares the measured figures of an input and its output and words each problem found as one
 * line of text. The checks run independently, except that the last stays silent once the input
 * proved out of phase. They append in a fixed order that mixes input and output entries, so
 * `about` tells them apart.
 */
#include "host/analysis/warnings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace sorvanta::host::analysis {
namespace {

std::string SampleCount(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " sample" : " samples");
}

} // namespace

double AttenuationToAvoidClipping(double peak, double clipLevel)
{
    // A peak right at the level is 0 dB over and gets one step, 0.1 dB; twice the level is 6.02 dB
    // over, so 60 whole steps plus one, 6.1 dB. Without the 1e-9, an excess of 0.3 dB that
    // rounding left just under 3 steps would yield 0.3 dB, which only reaches the level.
    const double overDb = 20.0 * std::log10(peak / clipLevel);
    // Strictly below the level, in steps a user can type.
    const double steps = std::floor(overDb * 10.0 + 1e-9) + 1.0;
    // A peak under the level gives zero or negative steps, a zero peak minus infinity: both end at
    // 0.1 dB.
    return std::fmax(1.0, steps) / 10.0;
}

std::vector<Warning> Warnings(const StereoFigures& input, const StereoFigures& output, bool integerOutput)
{
    std::vector<Warning> warnings;
    // Reused by every message: each is copied into its Warning before the next overwrites it.
    char text[320];
    if (input.nonFiniteSamples > 0) {
        std::snprintf(text, sizeof text, "%s non-finite; the figures measure them as silence",
                      SampleCount(input.nonFiniteSamples).c_str());
        warnings.push_back({Warning::About::Input, text});
    }
    if (input.clippedSamples > 0) {
        std::snprintf(text, sizeof text, "%s already clipped (peak %.2f dBFS): the clipping is in the input",
                      SampleCount(input.clippedSamples).c_str(), LinearToDb(input.samplePeak));
        warnings.push_back({Warning::About::Input, text});
    }
    // An integer output's NaN and infinities are written as 0, which the
    // caller reports; a float output keeps them.
    if (!integerOutput && output.nonFiniteSamples > 0) {
        std::snprintf(text, sizeof text, "%s non-finite, kept as they are in the float file",
                      SampleCount(output.nonFiniteSamples).c_str());
        warnings.push_back({Warning::About::Output, text});
    }
    if (output.clippedSamples > 0) {
        // A float file keeps them, but a player or a conversion clips them.
        const char* what = integerOutput ? "clipped" : "at or above full scale";
        std::snprintf(text, sizeof text, "%s %s (peak %.2f dBFS); lower the input by %.1f dB or more to avoid it",
                      SampleCount(output.clippedSamples).c_str(), what, LinearToDb(output.samplePeak),
                      AttenuationToAvoidClipping(output.samplePeak, output.clipLevel));
        warnings.push_back({Warning::About::Output, text});
    }
    const bool outOfPhase = input.channels == 2 && input.monoChangeDb && *input.monoChangeDb < kOutOfPhaseMonoChangeDb;
    if (outOfPhase) {
        char loss[160] = "cancels completely, and the effect widens the mono sum, so the output is silent";
        // Only minus infinity gets here as non-finite, since NaN fails the comparison above; it
        // keeps the wording for complete cancellation. A finite -7.5 prints as 7.5 dB below.
        if (std::isfinite(*input.monoChangeDb)) {
            std::snprintf(loss, sizeof loss,
                          "is %.1f dB below its stereo level, and the effect widens the mono sum, so the output "
                          "is that much quieter",
                          -*input.monoChangeDb);
        }
        std::snprintf(text, sizeof text, "input is out of phase (correlation %.2f): its mono sum %s; invert one "
                      "channel first", input.correlation.value_or(0.0), loss);
        warnings.push_back({Warning::About::Input, text});
    }
    // Out-of-phase input is wide too; the warning above says what matters.
    if (!outOfPhase && input.channels == 2 && input.sideToMidDb && output.sideToMidDb &&
        *output.sideToMidDb < *input.sideToMidDb - kNarrowingDb) {
        // The fall must exceed the margin: from -2.0 dB, an output at -3.5 dB is reported, one at
        // -3.0 dB is not.
        std::snprintf(text, sizeof text,
                      "input is already wide (side-to-mid ratio %.1f dB); widening made it narrower (%.1f dB)",
                      *input.sideToMidDb, *output.sideToMidDb);
        warnings.push_back({Warning::About::Input, text});
    }
    return warnings;
}

} // namespace sorvanta::host::analysis
