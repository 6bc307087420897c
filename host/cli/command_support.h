// What the commands that read sound files share: the progress line, the
// file as the report names it, and writing the picture.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/analysis/report.h"
#include "host/cli/progress_line.h"
#include "host/stream/signal_measurement.h"
#include "host/files/sound_file.h"

namespace sorvanta::host {

// A progress line on standard error for a long file, when that is a
// terminal and the user has not asked for quiet; else null.
std::unique_ptr<ProgressLine> MaybeProgressLine(bool quiet, const SoundReader& reader);

analysis::MeasuredFile Measured(const std::string& path, int fileFormat, const SignalMeasurement& measurement);

// Draws each (title, measurement) side by side as a PNG.
std::string RenderPicture(const std::vector<std::pair<std::string, const SignalMeasurement*>>& shown);

// The warning line for an input that ends before the audio it announces
// (SoundReader::Truncated()).
std::string TruncationWarning(const SoundReader& reader);

// The last part of a path, for titles.
std::string BaseName(const std::string& path);

} // namespace sorvanta::host
