/*
 * Measures sound by passing blocks of samples to a meter and, when asked for, to a stereo picture.
 * MeasureFile reads a whole file through its own loop, while Tap lets another stream feed the same
 * Add as its blocks go by. The meter's correlation windows reach the picture through a handler set
 * up at construction.
 */
#include "host/signal_measurement.h"

#include <vector>

#include "host/host_error.h"
#include "host/output_format.h"
#include "host/sample_encoding.h"

namespace sorvanta::host {

// picture_ has to be initialised ahead of meter_, because the meter's handler captures the raw
// pointer. Formats with no integer full scale pass 0.0 for it.
SignalMeasurement::SignalMeasurement(int channels, int sampleRate, int fileFormat, bool withPicture,
                                     bool withLoudness)
    : picture_(withPicture ? std::make_unique<analysis::StereoPicture>(sampleRate, false) : nullptr),
      meter_(channels, sampleRate, IntegerFullScale(fileFormat).value_or(0.0), withLoudness,
             picture_ ? analysis::CorrelationWindows::WindowHandler(
                            [picture = picture_.get()](std::uint64_t, const analysis::ChannelSums& window) {
                                picture->AddWindow(window);
                            })
                      : analysis::CorrelationWindows::WindowHandler())
{
}

void SignalMeasurement::Add(const double* left, const double* right, std::size_t frames)
{
    meter_.Add(left, right, frames);
    if (picture_) picture_->Add(left, right, frames);
}

// The returned function holds `this`, so the measurement must stay alive and in place while the
// tap is in use.
SampleTap SignalMeasurement::Tap()
{
    return [this](const double* left, const double* right, std::size_t frames) { Add(left, right, frames); };
}

std::unique_ptr<SignalMeasurement> MeasureFile(SoundReader& reader, bool withPicture, bool withLoudness,
                                               const std::function<void(std::uint64_t)>& onProgress)
{
    const SoundFormat format = reader.Format();
    if (format.channels > 2) {
        throw HostError(reader.Path(), "has " + std::to_string(format.channels) +
                                           " channels; only mono and stereo are supported");
    }
    auto measurement = std::make_unique<SignalMeasurement>(format.channels, format.sampleRate, format.format,
                                                           withPicture, withLoudness);
    constexpr std::size_t kBlockFrames = 16384;
    const std::size_t channels = static_cast<std::size_t>(format.channels);
    std::vector<double> interleaved(kBlockFrames * channels);
    std::vector<double> left(kBlockFrames);
    std::vector<double> right(kBlockFrames);
    const double scale = reader.ToUnitScale();
    std::uint64_t done = 0;
    for (;;) {
        const std::size_t got = reader.Read(interleaved.data(), kBlockFrames);
        for (std::size_t i = 0; i < got; ++i) {
            left[i] = interleaved[i * channels] * scale;
            // For stereo, frame 3 takes items 6 and 7. For mono, channels - 1 is 0, so this
            // repeats the left sample and the array goes unused below.
            right[i] = interleaved[i * channels + channels - 1] * scale;
        }
        measurement->Add(left.data(), channels == 2 ? right.data() : nullptr, got);
        done += got;
        if (onProgress) onProgress(done);
        // Read comes back short only at the end of the input. A file of 32768 frames therefore
        // takes a third pass with got at 0.
        if (got < kBlockFrames) break;
    }
    return measurement;
}

std::string DescribeFormat(int fileFormat) { return ContainerName(fileFormat) + " " + DescribeSubtype(fileFormat); }

} // namespace sorvanta::host
