// The widening mix with a delay whose length follows its control.
//
// MixStereo over a DelayLine delays by the line's fixed length. A plug-in
// whose Delay may move while it runs needs the length to follow it, and
// must not allocate to do so. This keeps the latest mono sums in a ring
// sized at Init for the longest Delay, and hands MixStereo a short window
// line for each piece of a block: the window's slots are filled with the
// sums `length` samples back, MixStereo reads them as the delayed sums and
// overwrites them with the new ones, which go back into the ring. A piece
// is never longer than the delay, so every sum it reads was made before it.
//
// With the settings held, every sample comes out bit for bit as MixStereo
// over a DelayLine of DelayLengthSamples(rate, Delay) slots gives it. When
// they change between calls:
// - a new |Delay| of the same sign glides there: for kGlideMs the delayed
//   sum is a linear crossfade from the sum at the old length to the sum at
//   the new one (sample k of the glide weighs the new (k + 1) / glide
//   length), then the new length alone. No click, no silence, and never
//   sums left over from an earlier stretch. A change during a glide starts
//   a new one from the length the old one was heading for;
// - the ring goes on taking the mono sums while Delay is 0, so that turning
//   the knob away from 0 brings back the recent past, not a stale line;
// - a new sign, or a change from or to 0, takes effect at once: the
//   delayed sum moves to the other channel, or appears or goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/delay_line.h"
#include "dsp/mix.h"

namespace sorvanta {

// Settings held for one call of Mix.
struct HeldMixSettings {
    double dryOut;        // factor (1.0 = 100 %)
    double exVol;         // factor
    std::int32_t delayMs; // the sign picks the delayed channel (+ right, - left)
};

class FollowingDelayMix {
public:
    // Samples mixed per window: an upper bound on one MixStereo call.
    static constexpr std::uint32_t kWindowSamples = 1024;
    // How long a change of |Delay| takes to reach the new length, in ms.
    static constexpr std::int32_t kGlideMs = 10;

    FollowingDelayMix() = default;
    FollowingDelayMix(const FollowingDelayMix&) = delete; // megabytes of history; never copied by accident
    FollowingDelayMix& operator=(const FollowingDelayMix&) = delete;

    // Sizes the ring for |Delay| up to maxDelayMs at samplesPerSecond and
    // fills it with silence. Allocates; never on the mixing thread. Returns
    // false, leaving the mix unusable (Mix then leaves the samples alone),
    // when the rate is 0 or memory runs out.
    bool Init(std::uint32_t samplesPerSecond, std::uint32_t maxDelayMs) noexcept;

    // Silence in the ring again, as at the start of a stream. Touches the
    // whole ring, so not for the mixing thread; allocates nothing.
    void Reset() noexcept;

    // Mixes n samples of a stereo block in place with `settings` held for
    // all of them; a |Delay| above Init's maximum counts as that maximum.
    // The mixing thread: allocates nothing, takes no lock, makes no system
    // call. `left` and `right` may be the same array.
    void Mix(double* left, double* right, std::uint32_t n, const HeldMixSettings& settings) noexcept;

    bool Ready() const noexcept { return history_ != nullptr; }
    std::uint32_t MaxLength() const noexcept { return maxLength_; }

private:
    double* WindowSlots(std::uint32_t count) noexcept;
    void ReadHistory(double* to, std::uint32_t back, std::uint32_t count) const noexcept;
    void AppendHistory(const double* from, std::uint32_t count) noexcept;
    void AppendMonoSums(const double* left, const double* right, std::uint32_t count) noexcept;
    void FollowTheControl(std::int32_t delayMs, std::uint32_t length) noexcept;
    void Glide(double* delayed, std::uint32_t count) noexcept;

    std::uint32_t samplesPerSecond_ = 0;
    std::uint32_t maxLength_ = 0;     // samples: the longest delay the ring serves
    std::uint32_t historyMask_ = 0;   // ring size - 1 (a power of two)
    std::uint32_t historyEnd_ = 0;    // where the next sum goes
    std::unique_ptr<double[]> history_;
    std::unique_ptr<double[]> scratch_; // two windows of samples: the sums made while Delay is 0, the old tap
    // The glide: from which length, how long in all, how far it has come
    // (glideDone_ == glideSamples_ when none runs), and what the last call
    // mixed with (length 0 for Delay 0).
    std::uint32_t glideFrom_ = 0;
    std::uint32_t glideSamples_ = 1;
    std::uint32_t glideDone_ = 1;
    std::uint32_t lastLength_ = 0;
    std::int32_t lastSign_ = 0;
    DelayLine window_;
    // What MixStereo reads; set once per call, so read back unchanged by
    // every sample of it.
    std::atomic<double> dryOut_{1.0};
    std::atomic<double> exVol_{0.0};
    std::atomic<std::int32_t> delaySign_{0};
    // A mix whose dry channel is the mono sum itself (× 1.0 keeps every
    // bit), used to take the sums while Delay is 0.
    std::atomic<double> unitDry_{1.0};
    std::atomic<double> noEx_{0.0};
    std::atomic<std::int32_t> anySign_{1};
};

} // namespace sorvanta
