// Cuts a stereo signal into overlapping correlation windows: each
// kCorrelationWindowMs long, one starting every kCorrelationStepMs, the
// last complete one ending at the last complete step. Keeps one window's
// sums, whatever the signal's length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "host/analysis/channel_sums.h"
#include "host/analysis/lane_sums.h"
#include "host/analysis/sample_extremes.h"

namespace sorvanta::host::analysis {

// The correlation of a window of `windowFrames` frames, unless it is
// undefined or the window lies below kCorrelationGateDb.
std::optional<double> GatedCorrelation(const ChannelSums& window, std::uint64_t windowFrames);

class CorrelationWindows {
public:
    // Called once per complete window with the frame it starts at and its
    // sums.
    using WindowHandler = std::function<void(std::uint64_t startFrame, const ChannelSums& window)>;

    CorrelationWindows(int sampleRate, WindowHandler onWindow);

    // `right` null means a mono signal (right equal to left). When given,
    // `extremes` sees every sample, of both channels or of the one.
    void Add(const double* left, const double* right, std::size_t frames, SampleExtremes* extremes = nullptr);

    // Add() up to the step that holds a NaN or infinite sample, or whose
    // sums are too large to tell (LaneSums::AddIfFinite): the frames
    // added, all of them unless one of those steps came.
    std::size_t AddWhileFinite(const double* left, const double* right, std::size_t frames,
                               SampleExtremes* extremes);

    std::uint64_t WindowFrames() const { return stepFrames_ * kSteps; }
    static std::uint64_t WindowFramesAt(int sampleRate);

    // The sums of everything added so far, step by step: the same however
    // the signal was cut into blocks.
    ChannelSums Total() const;

    // A window's correlation, unless it is undefined or the window lies
    // below kCorrelationGateDb.
    std::optional<double> GatedCorrelation(const ChannelSums& window) const
    {
        return analysis::GatedCorrelation(window, WindowFrames());
    }

private:
    static constexpr std::size_t kSteps = 4;

    // The frames added: all of them, or with `whileFinite` up to the step
    // that AddWhileFinite() stops at.
    std::size_t AddInSteps(const double* left, const double* right, std::size_t frames, SampleExtremes* extremes,
                           bool whileFinite);
    void CloseStep();

    std::uint64_t stepFrames_;
    WindowHandler onWindow_;
    std::array<ChannelSums, kSteps> steps_{};
    LaneSums current_;
    ChannelSums closedTotal_{};
    std::uint64_t inCurrent_ = 0;
    std::uint64_t closedSteps_ = 0;
};

} // namespace sorvanta::host::analysis
