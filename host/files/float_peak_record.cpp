#include "host/files/float_peak_record.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvanta::host {
namespace {

// Where a channel's samples fall in the lanes of four: for one, two or
// four channels lane j always holds channel j % channels.
bool FitsLanesOfFour(std::size_t channels) { return channels == 1 || channels == 2 || channels == 4; }

void TakeLarger(float magnitude, float& largest)
{
    // NaN compares false, so it never counts.
    if (largest < magnitude) largest = magnitude;
}

std::size_t FirstFrameHolding(const float* interleaved, std::size_t frames, std::size_t channels,
                              std::size_t channel, float magnitude)
{
    for (std::size_t frame = 0; frame < frames; ++frame) {
        if (std::fabs(interleaved[frame * channels + channel]) == magnitude) return frame;
    }
    return frames;  // not reached: the block holds the magnitude it gave
}

} // namespace

void LargestMagnitudes(const float* interleaved, std::size_t frames, std::size_t channels, float* largest)
{
    std::fill(largest, largest + channels, 0.0f);
    const std::size_t samples = frames * channels;
    std::size_t done = 0;
#if defined(__SSE2__)
    if (FitsLanesOfFour(channels)) {
        // Four accumulators, so that the maxima do not wait on each other.
        // maxps gives its second operand when the first is NaN: the
        // accumulators go second.
        const __m128 magnitudeBits = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (; done + 16 <= samples; done += 16) {
            const float* p = interleaved + done;
            a0 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(p), magnitudeBits), a0);
            a1 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(p + 4), magnitudeBits), a1);
            a2 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(p + 8), magnitudeBits), a2);
            a3 = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(p + 12), magnitudeBits), a3);
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, _mm_max_ps(_mm_max_ps(a0, a1), _mm_max_ps(a2, a3)));
        for (std::size_t lane = 0; lane < 4; ++lane) TakeLarger(lanes[lane], largest[lane % channels]);
    }
#endif
    // `done` is a whole number of frames here.
    for (std::size_t i = done; i < samples; ++i) TakeLarger(std::fabs(interleaved[i]), largest[i % channels]);
}

FloatPeakRecord::FloatPeakRecord(int channels)
    : channels_(static_cast<std::size_t>(channels)), largest_(channels_, 0.0f), blockLargest_(channels_)
{
    shown_.reserve(channels_);
}

FloatPeakRecord::Passage FloatPeakRecord::Plan(const float* interleaved, std::size_t frames)
{
    shown_.clear();
    if (frames == 0) return {false, &shown_};
    LargestMagnitudes(interleaved, frames, channels_, blockLargest_.data());

    const bool startsWithNaN = std::any_of(interleaved, interleaved + channels_, [](float x) { return std::isnan(x); });
    for (std::size_t channel = 0; channel < channels_; ++channel) {
        if (std::isnan(interleaved[channel]) || !(blockLargest_[channel] > largest_[channel])) continue;
        largest_[channel] = blockLargest_[channel];
        if (!startsWithNaN) {
            shown_.push_back(FirstFrameHolding(interleaved, frames, channels_, channel, blockLargest_[channel]));
        }
    }
    if (startsWithNaN) return {true, nullptr};
    std::sort(shown_.begin(), shown_.end());
    shown_.erase(std::unique(shown_.begin(), shown_.end()), shown_.end());
    return {false, &shown_};
}

} // namespace sorvanta::host
