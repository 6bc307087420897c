/*
 * Gives commands their shared helpers: whether a progress line is worth drawing, and how
 * measurements become table entries and picture panels. The functions keep no state between calls.
 */
#include "host/command_support.h"

#include <unistd.h>

#include <cstdio>

#include "host/analysis/figure_table.h"
#include "host/analysis/picture_renderer.h"

namespace sorvanta::host {
namespace {

// Shorter files finish before a progress line would be worth reading.
constexpr std::uint64_t kProgressMinimumSeconds = 5;

} // namespace

std::unique_ptr<ProgressLine> MaybeProgressLine(bool quiet, const SoundReader& reader)
{
    // Null means no progress line, so callers test the pointer before using it.
    if (quiet || ::isatty(STDERR_FILENO) == 0) return nullptr;
    const auto frames = reader.Frames();
    const auto rate = static_cast<std::uint64_t>(reader.Format().sampleRate);
    // A reader that cannot tell its length gets no line either. At 44100 Hz the threshold is
    // 220500 frames.
    if (!frames || *frames < kProgressMinimumSeconds * rate) return nullptr;
    return std::make_unique<ProgressLine>("sorvanta: " + reader.Path() + ": ", *frames,
                                          [](const std::string& text) { std::fputs(text.c_str(), stderr); });
}

analysis::MeasuredFile Measured(const std::string& path, int fileFormat, const SignalMeasurement& measurement)
{
    return {path, DescribeFormat(fileFormat), measurement.Figures()};
}

std::string RenderPicture(const std::vector<std::pair<std::string, const SignalMeasurement*>>& shown)
{
    std::vector<analysis::PicturePanel> panels;
    for (const auto& [title, measurement] : shown) {
        // Panels keep the order of the input, and each measurement pointer must be non-null.
        panels.push_back({title, analysis::FigureCaption(measurement->Figures()), measurement->Picture()});
    }
    return analysis::RenderPicturePng(panels);
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    // "out/a.wav" gives "a.wav"; a path ending in '/' gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace sorvanta::host
