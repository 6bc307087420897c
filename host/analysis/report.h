// The JSON report (--report): for each file, the figures of its input and,
// when it was processed, of its output, with the warnings given or the
// error that stopped it. Figures that are undefined or infinite are null.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/analysis/stereo_figures.h"

namespace sorvanta::host::analysis {

struct MeasuredFile {
    std::string path;
    std::string format;  // e.g. "WAV 16-bit PCM"
    StereoFigures figures;
};

struct ReportEntry {
    std::string input;   // as named on the command line
    std::string output;  // "" when there is none (sorvanta analyze)
    std::optional<MeasuredFile> measuredInput;
    std::optional<MeasuredFile> measuredOutput;
    std::vector<std::string> warnings;
    std::optional<std::string> error;
};

// The report's text, indented, ending in a newline.
std::string RenderReport(const std::vector<ReportEntry>& entries, const std::string& programVersion);

} // namespace sorvanta::host::analysis
