#include "host/cli/command_support.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/analysis/figure_table.h"
#include "host/analysis/picture_module.h"
#include "host/host_error.h"
#include "host/message_text.h"
#include "platform/dynamic_library.h"

namespace sorvanta::host {
namespace {

// Shorter files finish before a progress line would be worth reading.
constexpr std::uint64_t kProgressMinimumSeconds = 5;

// The picture module's renderer, loaded on first use. Throws HostError
// naming the module.
analysis::RenderPictureFunction PictureRenderer()
{
    static const std::string path = platform::ShippedLibraryPath(analysis::kPictureModuleFileName);
    // Never closed: the drawing library keeps caches for the life of the
    // process, and unloading it at exit would only leave them unreachable
    // (which the leak checker then reports). Nothing else owns this.
    static platform::DynamicLibrary* module = nullptr;
    if (module == nullptr) {
        std::string error;
        auto opened = platform::DynamicLibrary::Open(path, &error);
        if (!opened) throw HostError(path, "cannot load the picture module: " + error);
        module = opened.release();
    }
    const auto render = module->Function<analysis::RenderPictureFunction>(analysis::kRenderPictureExport);
    if (render == nullptr) {
        throw HostError(path, std::string("is not the picture module: no ") + analysis::kRenderPictureExport);
    }
    return render;
}

} // namespace

std::unique_ptr<ProgressLine> MaybeProgressLine(bool quiet, const SoundReader& reader)
{
    if (quiet || ::isatty(STDERR_FILENO) == 0) return nullptr;
    const auto frames = reader.Frames();
    const auto rate = static_cast<std::uint64_t>(reader.Format().sampleRate);
    if (!frames || *frames < kProgressMinimumSeconds * rate) return nullptr;
    return std::make_unique<ProgressLine>("sorvanta: " + ShownName(reader.Path()) + ": ", *frames,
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
        panels.push_back({title, analysis::FigureCaption(measurement->Figures()), measurement->Picture()});
    }
    std::string png, error;
    if (!PictureRenderer()(panels.data(), panels.size(), &png, &error)) {
        throw std::runtime_error(error);  // as the renderer said it
    }
    return png;
}

std::string TruncationWarning(const SoundReader& reader)
{
    return "sorvanta: " + ShownName(reader.Path()) +
           ": warning: the input is truncated (the file ends before all the audio it announces); processed what "
           "is there";
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace sorvanta::host
