// Measures a mono or stereo signal as it streams past, block by block, in
// memory that does not grow with its length (but for loudness, which keeps
// one number per 100 ms to gate exactly at the end), and gives its
// StereoFigures at the end. Loudness and true peak are measured on threads of their own.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "host/analysis/correlation_windows.h"
#include "host/analysis/loudness_worker.h"
#include "host/analysis/measuring_threads.h"
#include "host/analysis/true_peak_meter.h"
#include "host/analysis/sample_extremes.h"
#include "host/analysis/stereo_figures.h"

namespace sorvanta::host::analysis {

class StereoMeter {
public:
    // `channels` 1 or 2. `integerSteps` is the full scale of an integer
    // format (2^(bits-1)), 0 for floating point. A sample counts as clipped
    // when it is, or would be written as, the format's largest or smallest
    // value: for floating point, when its magnitude reaches 1. Without
    // `loudness`, integrated loudness and true peak are left out; they run
    // on the threads `threads` allows. `alsoOnWindow`, when given, sees
    // every correlation window too.
    StereoMeter(int channels, int sampleRate, double integerSteps, bool loudness = true,
                const MeasuringThreads& threads = {}, CorrelationWindows::WindowHandler alsoOnWindow = {});
    ~StereoMeter();
    StereoMeter(const StereoMeter&) = delete;
    StereoMeter& operator=(const StereoMeter&) = delete;

    // Samples in units of full scale; `right` is ignored for a mono signal.
    // NaN and infinite samples are counted and measured as 0.
    void Add(const double* left, const double* right, std::size_t frames);

    // Has the loudness of `a` and `b` filtered side by side
    // (LoudnessWorker::MeasureSideBySide). False where either measures no
    // loudness, or the two cannot.
    static bool MeasureLoudnessSideBySide(StereoMeter& a, StereoMeter& b);

    StereoFigures Figures() const;

private:
    void OnWindow(std::uint64_t startFrame, const ChannelSums& window);

    int channels_;
    int sampleRate_;
    double clipLevel_;
    SampleExtremes extremes_;
    std::uint64_t frames_ = 0;
    std::uint64_t nonFinite_ = 0;
    std::vector<double> finiteLeft_, finiteRight_;  // a block with its non-finite samples zeroed
    CorrelationWindows::WindowHandler alsoOnWindow_;
    CorrelationWindows windows_;
    std::optional<double> worstCorrelation_;
    std::uint64_t worstStartFrame_ = 0;
    // Integrated loudness on a thread of its own; true peak, by far the
    // costliest figure, on several.
    std::unique_ptr<LoudnessWorker> loudness_;
    std::unique_ptr<TruePeakMeter> truePeak_;
};

} // namespace sorvanta::host::analysis
