/*
 * Measures the level figures and, on request, the stereo picture of a mono or stereo signal.
 * Samples arrive either through Add(), which queues them for a worker thread, or through a Tap(),
 * which measures on the thread that calls it; both end in Measure(), which feeds the meter and the
 * picture. The meter also passes its correlation windows on to the picture. Figures() and
 * Picture() drain the worker before they answer. MeasureFile() drives the Add() route, reading a
 * whole file block by block.
 */
#include "host/stream/signal_measurement.h"

#include <vector>

#include "host/host_error.h"
#include "host/files/output_format.h"
#include "host/stream/sample_conversion.h"
#include "host/files/sample_encoding.h"

namespace sorvanta::host {
namespace {

// The blocks the stream's taps are handed; enough of them that the
// measuring thread can fall behind for a while without stalling it.
constexpr std::size_t kMeasureBufferFrames = 16384;
// Eight buffers of 16384 frames hold 131072 frames, about 3 seconds at 44100 Hz.
constexpr std::size_t kMeasureBuffers = 8;

} // namespace

// A format for which IntegerFullScale() has no value gives the meter a full scale of 0.0. Without
// a picture the meter gets an empty window handler.
SignalMeasurement::SignalMeasurement(int channels, int sampleRate, int fileFormat, bool withPicture,
                                     bool withLoudness, const analysis::MeasuringThreads& threads)
    : picture_(withPicture ? std::make_unique<analysis::StereoPicture>(sampleRate, false) : nullptr),
      meter_(channels, sampleRate, IntegerFullScale(fileFormat).value_or(0.0), withLoudness,
             threads,
             picture_ ? analysis::CorrelationWindows::WindowHandler(
                            [picture = picture_.get()](std::uint64_t, const analysis::ChannelSums& window) {
                                picture->AddWindow(window);
                            })
                      : analysis::CorrelationWindows::WindowHandler())
{
}

void SignalMeasurement::Measure(const double* left, const double* right, std::size_t frames)
{
    meter_.Add(left, right, frames);
    if (picture_) picture_->Add(left, right, frames);
}

void SignalMeasurement::Add(const double* left, const double* right, std::size_t frames)
{
    // The worker is tested for and made without a lock, so calls to Add() must not overlap.
    if (!worker_) {
        // Even the cheap figures cost about what the effect does per
        // sample: measured in line they would slow the stream they watch.
        worker_ = std::make_unique<BlockWorker>(
            kMeasureBufferFrames, kMeasureBuffers,
            [this](const double* first, const double* second, std::size_t count) { Measure(first, second, count); });
    }
    worker_->Add(left, right, frames);
}

analysis::StereoFigures SignalMeasurement::Figures() const
{
    // Blocks still queued would be missing from the figures. There is no worker when only taps fed
    // this object.
    if (worker_) worker_->Drain();
    return meter_.Figures();
}

const analysis::StereoPicture* SignalMeasurement::Picture() const
{
    if (worker_) worker_->Drain();
    // The picture stays owned by this object, so the pointer is good only as long as the object
    // lives.
    return picture_.get();
}

SampleTap SignalMeasurement::Tap()
{
    // This bypasses the worker, so Drain() does not wait for a tap: its calls must have ended
    // before the results are read.
    return [this](const double* left, const double* right, std::size_t frames) { Measure(left, right, frames); };
}

bool SignalMeasurement::MeasureLoudnessSideBySide(SignalMeasurement& a, SignalMeasurement& b)
{
    return analysis::StereoMeter::MeasureLoudnessSideBySide(a.meter_, b.meter_);
}

namespace {

constexpr std::size_t kMeasureBlockFrames = 16384;

// Reads in the type the file stores, as the reader requires.
template <typename Stored>
void MeasureAll(SoundReader& reader, SignalMeasurement& measurement,
                const std::function<void(std::uint64_t)>& onProgress)
{
    const int channels = reader.Format().channels;
    std::vector<Stored> stored(kMeasureBlockFrames * static_cast<std::size_t>(channels));
    std::vector<double> left(kMeasureBlockFrames);
    std::vector<double> right(channels == 2 ? kMeasureBlockFrames : 0);
    // An empty vector's data() need not be null, so mono is marked with an explicit null.
    double* rightOrNull = channels == 2 ? right.data() : nullptr;
    std::uint64_t done = 0;
    for (;;) {
        const std::size_t got = reader.Read(stored.data(), kMeasureBlockFrames);
        Deinterleave(stored.data(), got, channels, reader.ToUnitScale(), left.data(), rightOrNull);
        measurement.Add(left.data(), rightOrNull, got);
        done += got;
        if (onProgress) onProgress(done);
        // A short read ends the file: 40000 frames come as 16384, 16384 and 7232. A file of
        // exactly 32768 frames takes a third read of 0, which reports the same total again.
        if (got < kMeasureBlockFrames) break;
    }
}

} // namespace

std::unique_ptr<SignalMeasurement> MeasureFile(SoundReader& reader, bool withPicture, bool withLoudness,
                                               const std::function<void(std::uint64_t)>& onProgress)
{
    RequireMonoOrStereo(reader);
    const SoundFormat format = reader.Format();
    // Kept on the heap because the worker's callback holds the object's address, which must not
    // change when the result is returned.
    auto measurement = std::make_unique<SignalMeasurement>(format.channels, format.sampleRate, format.format,
                                                           withPicture, withLoudness);
    switch (reader.Type()) {
    case SampleType::Short: MeasureAll<short>(reader, *measurement, onProgress); break;
    case SampleType::Int: MeasureAll<int>(reader, *measurement, onProgress); break;
    case SampleType::Float: MeasureAll<float>(reader, *measurement, onProgress); break;
    case SampleType::Double: MeasureAll<double>(reader, *measurement, onProgress); break;
    }
    // The last blocks may still be queued here; Figures() and Picture() wait for them.
    return measurement;
}

void RequireMonoOrStereo(const SoundReader& reader)
{
    const int channels = reader.Format().channels;
    if (channels > 2) {
        throw HostError(reader.Path(),
                        "has " + std::to_string(channels) + " channels; only mono and stereo are supported");
    }
}

std::string DescribeFormat(int fileFormat) { return ContainerName(fileFormat) + " " + DescribeSubtype(fileFormat); }

} // namespace sorvanta::host
