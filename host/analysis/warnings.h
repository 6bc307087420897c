// The one-line warnings `sorvanta process` gives when the result is likely
// to hurt: clipped input or output (a float output at or beyond full
// scale), NaN and infinite samples, input that cancels in mono, and input
// so wide that widening narrows it.
#pragma once

#include <string>
#include <vector>

#include "host/analysis/stereo_figures.h"

namespace sorvanta::host::analysis {

// Mono fold-down this far below the stereo level cancels more than two
// unrelated channels would (-3 dB): the input is out of phase.
constexpr double kOutOfPhaseMonoChangeDb = -6.0;
// A side-to-mid ratio that falls by more than this has narrowed.
constexpr double kNarrowingDb = 1.0;

struct Warning {
    enum class About { Input, Output } about;
    std::string text;
};

// `integerOutput`: the output file holds integer samples, which saturate.
std::vector<Warning> Warnings(const StereoFigures& input, const StereoFigures& output, bool integerOutput);

// The smallest attenuation, in dB rounded up to 0.1 dB, that brings
// `peak` below `clipLevel` (both linear).
double AttenuationToAvoidClipping(double peak, double clipLevel);

} // namespace sorvanta::host::analysis
