// The figures, and when asked the picture, of one signal the host streams:
// what `process` measures on both sides of the effect and `analyze`
// measures on a file.
#pragma once

#include <memory>
#include <optional>

#include "host/pipeline/block_worker.h"
#include "host/analysis/stereo_meter.h"
#include "host/analysis/stereo_picture.h"
#include "host/stream/processing_loop.h"
#include "host/files/sound_file.h"

namespace sorvanta::host {

class SignalMeasurement {
public:
    // A signal of `channels` channels that is, or will be, stored in
    // `fileFormat` (SF_FORMAT_*), whose range is what clips. Loudness and
    // true peak only `withLoudness`, on the threads `threads` allows.
    SignalMeasurement(int channels, int sampleRate, int fileFormat, bool withPicture, bool withLoudness,
                      const analysis::MeasuringThreads& threads = {});

    // Measured on a thread of its own: the caller only copies the samples.
    void Add(const double* left, const double* right, std::size_t frames);
    // A tap for RunEffect, which calls its taps on threads of their own:
    // it measures on the calling thread. This object must outlive it.
    SampleTap Tap();

    // Has the loudness of `a` and `b` filtered side by side, where both are
    // measured in line (MeasuringThreads::ofTheirOwn false) and fed only
    // through taps that one thread calls, as RunEffect's without stages on
    // threads. Nothing may have been measured yet. False where they cannot.
    static bool MeasureLoudnessSideBySide(SignalMeasurement& a, SignalMeasurement& b);

    // Both wait for what was added to be measured; the caller adds nothing
    // meanwhile.
    analysis::StereoFigures Figures() const;
    // Null unless made with a picture.
    const analysis::StereoPicture* Picture() const;

private:
    void Measure(const double* left, const double* right, std::size_t frames);

    // The picture first: the meter hands it the correlation windows.
    std::unique_ptr<analysis::StereoPicture> picture_;
    analysis::StereoMeter meter_;
    // Made by the first Add(): a stream's taps measure on threads the
    // stream already has. Last: its thread uses the rest.
    std::unique_ptr<BlockWorker> worker_;
};

// Reads all of `reader` (mono or stereo) into a measurement. Calls
// `onProgress` with the frames read so far. Throws HostError.
std::unique_ptr<SignalMeasurement> MeasureFile(SoundReader& reader, bool withPicture, bool withLoudness,
                                               const std::function<void(std::uint64_t)>& onProgress);

// Throws HostError naming the file when it has more than two channels.
void RequireMonoOrStereo(const SoundReader& reader);

// "WAV 16-bit PCM" for messages and the report.
std::string DescribeFormat(int fileFormat);

} // namespace sorvanta::host
