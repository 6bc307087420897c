// Measures a mono or stereo signal as it streams past, block by block, in
// memory that does not grow with its length (loudness is gated through a
// histogram rather than a list of blocks), and gives its StereoFigures at
// the end.
#pragma once

#include <ebur128.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "host/analysis/correlation_windows.h"
#include "host/analysis/stereo_figures.h"

namespace sorvanta::host::analysis {

class StereoMeter {
public:
    // `channels` 1 or 2. A sample counts as clipped when its magnitude
    // reaches `clipLevel` (the largest value the file's format holds, in
    // units of full scale). Throws std::runtime_error when the loudness
    // meter cannot be set up (an unsupported rate).
    StereoMeter(int channels, int sampleRate, double clipLevel);
    ~StereoMeter();
    StereoMeter(const StereoMeter&) = delete;
    StereoMeter& operator=(const StereoMeter&) = delete;

    // Samples in units of full scale; `right` is ignored for a mono signal.
    void Add(const double* left, const double* right, std::size_t frames);

    StereoFigures Figures() const;

private:
    struct LoudnessCloser {
        void operator()(ebur128_state* state) const;
    };

    void OnWindow(std::uint64_t startFrame, const ChannelSums& window);

    int channels_;
    int sampleRate_;
    double clipLevel_;
    std::uint64_t frames_ = 0;
    ChannelSums whole_;
    CorrelationWindows windows_;
    std::optional<double> worstCorrelation_;
    std::uint64_t worstStartFrame_ = 0;
    double peak_ = 0.0;
    std::uint64_t clipped_ = 0;
    std::unique_ptr<ebur128_state, LoudnessCloser> loudness_;
    std::vector<double> interleaved_;
};

} // namespace sorvanta::host::analysis
