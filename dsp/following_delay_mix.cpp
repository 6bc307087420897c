#include "dsp/following_delay_mix.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "dsp/delay_length.h"

namespace sorvanta {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

std::unique_ptr<double[]> Zeroed(std::size_t count) noexcept
{
    std::unique_ptr<double[]> slots(new (std::nothrow) double[count]);
    if (slots) std::fill_n(slots.get(), count, 0.0);
    return slots;
}

} // namespace

bool FollowingDelayMix::Init(std::uint32_t samplesPerSecond, std::uint32_t maxDelayMs) noexcept
{
    history_.reset();
    scratch_.reset();
    window_.Release();
    if (samplesPerSecond == 0) return false;
    const auto longestMs = static_cast<std::int32_t>(std::min<std::uint32_t>(maxDelayMs, std::numeric_limits<std::int32_t>::max()));
    const std::uint32_t maxLength = std::max<std::uint32_t>(1, DelayLengthSamples(samplesPerSecond, longestMs));
    if (maxLength > (std::uint32_t{1} << 30)) return false; // a ring of 8 GiB or more is no use to anyone
    std::uint32_t ringSize = 1;
    while (ringSize <= maxLength) ringSize <<= 1;

    std::unique_ptr<double[]> history = Zeroed(ringSize);
    std::unique_ptr<double[]> scratch = Zeroed(2 * std::size_t{kWindowSamples});
    if (!history || !scratch || !window_.Init(0.0, kWindowSamples)) return false;
    history_ = std::move(history);
    scratch_ = std::move(scratch);
    samplesPerSecond_ = samplesPerSecond;
    maxLength_ = maxLength;
    historyMask_ = ringSize - 1;
    glideSamples_ = std::max<std::uint32_t>(1, DelayLengthSamples(samplesPerSecond, kGlideMs));
    Reset();
    return true;
}

void FollowingDelayMix::Reset() noexcept
{
    if (!history_) return;
    std::fill_n(history_.get(), std::size_t{historyMask_} + 1, 0.0);
    historyEnd_ = 0;
    glideDone_ = glideSamples_;
    lastLength_ = 0;
    lastSign_ = 0;
}

// `count` consecutive slots of the window line, from where MixStereo will
// start reading and pushing.
double* FollowingDelayMix::WindowSlots(std::uint32_t count) noexcept
{
    if (window_.RunLength() < count) window_.Advance(window_.RunLength());
    return window_.RunStart();
}

void FollowingDelayMix::ReadHistory(double* to, std::uint32_t back, std::uint32_t count) const noexcept
{
    const std::uint32_t start = (historyEnd_ - back) & historyMask_;
    const std::uint32_t first = std::min(count, historyMask_ + 1 - start);
    std::memcpy(to, history_.get() + start, first * sizeof(double));
    std::memcpy(to + first, history_.get(), (count - first) * sizeof(double));
}

void FollowingDelayMix::AppendHistory(const double* from, std::uint32_t count) noexcept
{
    const std::uint32_t first = std::min(count, historyMask_ + 1 - historyEnd_);
    std::memcpy(history_.get() + historyEnd_, from, first * sizeof(double));
    std::memcpy(history_.get(), from + first, (count - first) * sizeof(double));
    historyEnd_ = (historyEnd_ + count) & historyMask_;
}

// The mono sums of samples that Delay 0 leaves as they are: the mix law's
// own, taken from a copy run through MixStereo with any nonzero Delay, which
// pushes exactly the sums into the window.
void FollowingDelayMix::AppendMonoSums(const double* left, const double* right, std::uint32_t count) noexcept
{
    double* const leftCopy = scratch_.get();
    double* const rightCopy = scratch_.get() + kWindowSamples;
    std::memcpy(leftCopy, left, count * sizeof(double));
    std::memcpy(rightCopy, right, count * sizeof(double));
    double* const slots = WindowSlots(count);
    MixStereo(leftCopy, rightCopy, count, MixControls{unitDry_, noEx_, anySign_}, window_);
    AppendHistory(slots, count);
}

// Starts, keeps or ends a glide for this call's Delay.
void FollowingDelayMix::FollowTheControl(std::int32_t delayMs, std::uint32_t length) noexcept
{
    const std::int32_t sign = delayMs > 0 ? 1 : (delayMs < 0 ? -1 : 0);
    if (sign != lastSign_) {
        glideDone_ = glideSamples_;
    } else if (sign != 0 && length != lastLength_) {
        glideFrom_ = lastLength_;
        glideDone_ = 0;
    }
    lastSign_ = sign;
    lastLength_ = sign == 0 ? 0 : length;
}

// Crossfades `count` delayed sums read at the new length with those at the
// length the glide comes from.
void FollowingDelayMix::Glide(double* delayed, std::uint32_t count) noexcept
{
    double* const old = scratch_.get();
    ReadHistory(old, glideFrom_, count);
    const double steps = glideSamples_;
    for (std::uint32_t k = 0; k < count; ++k) {
        const double toNew = static_cast<double>(glideDone_ + k + 1) / steps;
        delayed[k] = old[k] * (1.0 - toNew) + delayed[k] * toNew;
    }
    glideDone_ += count;
}

void FollowingDelayMix::Mix(double* left, double* right, std::uint32_t n, const HeldMixSettings& settings) noexcept
{
    if (!history_) return;
    dryOut_.store(settings.dryOut, kRelaxed);
    exVol_.store(settings.exVol, kRelaxed);
    const std::int32_t delay = settings.delayMs;
    delaySign_.store(delay > 0 ? 1 : (delay < 0 ? -1 : 0), kRelaxed);
    const MixControls controls{dryOut_, exVol_, delaySign_};
    // A DelayLine of length 0 delays by one sample, and so does this.
    const std::uint32_t length = std::clamp<std::uint32_t>(DelayLengthSamples(samplesPerSecond_, delay), 1, maxLength_);
    const std::uint32_t piece = std::min(delay == 0 ? kWindowSamples : length, kWindowSamples);
    FollowTheControl(delay, length);

    for (std::uint32_t done = 0; done < n;) {
        std::uint32_t count = std::min(n - done, piece);
        const bool gliding = glideDone_ < glideSamples_;
        // The old tap, too, may only read sums made before the piece.
        if (gliding) count = std::min({count, glideFrom_, glideSamples_ - glideDone_});
        double* const l = left + done;
        double* const r = right + done;
        if (delay == 0) {
            AppendMonoSums(l, r, count);
            MixStereo(l, r, count, controls, window_);
        } else {
            double* const slots = WindowSlots(count);
            ReadHistory(slots, length, count);
            if (gliding) Glide(slots, count);
            MixStereo(l, r, count, controls, window_);
            AppendHistory(slots, count);
        }
        done += count;
    }
}

} // namespace sorvanta
