/*
 * Splits incoming blocks at step boundaries, so that each run goes into the LaneSums of one step.
 * A step that fills up is combined, added to the running total and put in a ring of four. From the
 * fourth step on, each closing step also sums the ring and calls the handler, inside the Add call
 * that completed it.
 */
#include "host/analysis/correlation_windows.h"

#include <algorithm>
#include <cmath>

#include "host/analysis/stereo_figures.h"

namespace sorvanta::host::analysis {

static_assert(kCorrelationWindowMs % kCorrelationStepMs == 0 && kCorrelationWindowMs / kCorrelationStepMs == 4,
              "a window is four steps");

namespace {

std::uint64_t StepFrames(int sampleRate)
{
    // Rounds down, but never to 0: with steps of no frames, AddInSteps() would loop without
    // advancing.
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(sampleRate) * kCorrelationStepMs / 1000);
}

} // namespace

std::optional<double> GatedCorrelation(const ChannelSums& window, std::uint64_t windowFrames)
{
    static const double gateMeanSquare = std::pow(10.0, kCorrelationGateDb / 10.0);
    if (window.MeanSquare(static_cast<double>(windowFrames)) < gateMeanSquare) return std::nullopt;
    return window.Correlation();
}

CorrelationWindows::CorrelationWindows(int sampleRate, WindowHandler onWindow)
    : stepFrames_(StepFrames(sampleRate)), onWindow_(std::move(onWindow))
{
}

std::uint64_t CorrelationWindows::WindowFramesAt(int sampleRate) { return StepFrames(sampleRate) * kSteps; }

void CorrelationWindows::Add(const double* left, const double* right, std::size_t frames, SampleExtremes* extremes)
{
    AddInSteps(left, right, frames, extremes, false);
}

std::size_t CorrelationWindows::AddWhileFinite(const double* left, const double* right, std::size_t frames,
                                               SampleExtremes* extremes)
{
    return AddInSteps(left, right, frames, extremes, true);
}

std::size_t CorrelationWindows::AddInSteps(const double* left, const double* right, std::size_t frames,
                                           SampleExtremes* extremes, bool whileFinite)
{
    // The same pointer twice, not a copy: LaneSums compares the two addresses and then shows a
    // mono sample to the extremes once.
    const double* other = right != nullptr ? right : left;
    std::size_t i = 0;
    while (i < frames) {
        const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(frames - i, stepFrames_ - inCurrent_));
        if (whileFinite) {
            // A refused run leaves the sums and extremes as they were, and `i` counts only the
            // runs before it.
            if (!current_.AddIfFinite(left + i, other + i, run, extremes)) break;
        } else {
            current_.Add(left + i, other + i, run, extremes);
        }
        i += run;
        inCurrent_ += run;
        if (inCurrent_ == stepFrames_) CloseStep();
    }
    return i;
}

ChannelSums CorrelationWindows::Total() const
{
    ChannelSums total = closedTotal_;
    total.Add(current_.Combined());
    return total;
}

void CorrelationWindows::CloseStep()
{
    const ChannelSums step = current_.Combined();
    closedTotal_.Add(step);
    steps_[closedSteps_ % kSteps] = step;
    current_.Clear();
    inCurrent_ = 0;
    ++closedSteps_;
    if (closedSteps_ < kSteps) return;
    // Summed oldest first, so that a window's sums do not depend on where
    // in the ring its steps happen to lie.
    ChannelSums window;
    for (std::uint64_t k = closedSteps_ - kSteps; k < closedSteps_; ++k) window.Add(steps_[k % kSteps]);
    // With five steps closed, k runs from 1 to 4 over slots 1, 2, 3 and 0, and the window starts
    // one step in.
    onWindow_((closedSteps_ - kSteps) * stepFrames_, window);
}

} // namespace sorvanta::host::analysis
