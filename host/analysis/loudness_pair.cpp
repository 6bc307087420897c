/*
 * Lines up the frames of two signals so that both filters can advance in one call. Add() first
 * matches new frames with those the other side has waiting, then passes the rest to Wait(), which
 * queues a copy. The queue holds one side at a time, in signal order, between waitingStart_ and
 * waitingEnd_. Integrated() measures what is still queued before it reads a figure.
 */
#include "host/analysis/loudness_pair.h"

#include <algorithm>

namespace sorvanta::host::analysis {
namespace {

// The most frames that wait. A stream hands out its input a block ahead
// of its output (16384 frames); anything further behind is measured alone.
constexpr std::size_t kMostWaiting = 65536;

} // namespace

LoudnessPair::LoudnessPair(int sampleRate) : sides_{KWeightedEnergy(sampleRate), KWeightedEnergy(sampleRate)} {}

void LoudnessPair::Add(unsigned side, const double* first, const double* second, std::size_t frames)
{
    const std::size_t waiting = waitingEnd_ - waitingStart_;
    if (waiting > 0 && waitingSide_ != side) {
        // With 100 frames waiting and 300 arriving, 100 are filtered together and 200 go on to
        // wait.
        const std::size_t both = std::min(frames, waiting);
        KWeightedEnergy::AddSideBySide(sides_[waitingSide_], waitingFirst_.data() + waitingStart_,
                                       waitingSecond_.data() + waitingStart_, sides_[side], first, second, both);
        waitingStart_ += both;
        first += both;
        if (second != nullptr) second += both;
        frames -= both;
    }
    if (frames > 0) Wait(side, first, second, frames);
}

std::optional<double> LoudnessPair::Integrated(unsigned side)
{
    MeasureWaiting();
    return sides_[side].Integrated();
}

void LoudnessPair::MeasureWaiting()
{
    if (waitingEnd_ > waitingStart_) {
        sides_[waitingSide_].Add(waitingFirst_.data() + waitingStart_, waitingSecond_.data() + waitingStart_,
                                 waitingEnd_ - waitingStart_);
    }
    waitingStart_ = waitingEnd_ = 0;
}

// Nothing of the other side waits when this is called.
void LoudnessPair::Wait(unsigned side, const double* first, const double* second, std::size_t frames)
{
    if (waitingStart_ == waitingEnd_) {
        waitingStart_ = waitingEnd_ = 0;
        waitingSide_ = side;
    }
    // The queued frames are older, so they must pass through the filter first. Of 70000 new
    // frames, 4464 are then measured at once and 65536 wait.
    if (waitingEnd_ - waitingStart_ + frames > kMostWaiting) {
        MeasureWaiting();
        waitingSide_ = side;
        if (frames > kMostWaiting) {
            const std::size_t alone = frames - kMostWaiting;
            sides_[side].Add(first, second, alone);
            first += alone;
            if (second != nullptr) second += alone;
            frames = kMostWaiting;
        }
    } else if (waitingEnd_ + frames > kMostWaiting) {
        // Here waitingStart_ is above 0, or the branch before would have run. The copy moves
        // towards the front, so std::copy allows the ranges to overlap.
        std::copy(waitingFirst_.begin() + waitingStart_, waitingFirst_.begin() + waitingEnd_, waitingFirst_.begin());
        std::copy(waitingSecond_.begin() + waitingStart_, waitingSecond_.begin() + waitingEnd_,
                  waitingSecond_.begin());
        waitingEnd_ -= waitingStart_;
        waitingStart_ = 0;
    }
    const std::size_t end = waitingEnd_ + frames;
    if (waitingFirst_.size() < end) {
        waitingFirst_.resize(end);
        waitingSecond_.resize(end);
    }
    std::copy(first, first + frames, waitingFirst_.begin() + waitingEnd_);
    if (second != nullptr) {
        std::copy(second, second + frames, waitingSecond_.begin() + waitingEnd_);
    } else {
        // The slots may still hold samples from earlier use, so the zeros must be written.
        std::fill_n(waitingSecond_.begin() + waitingEnd_, frames, 0.0);
    }
    waitingEnd_ = end;
}

} // namespace sorvanta::host::analysis
