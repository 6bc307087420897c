#include "dsp/following_delay_mix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "dsp/delay_length.h"
#include "dsp/mix.h"
#include "tests/support/noise.h"

namespace sorvanta {
namespace {

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct HeldCase {
    std::uint32_t rate;
    HeldMixSettings settings;
};

// The fixed line MixStereo runs over in a stream, against the following one,
// both fed the same blocks of random sizes (1 sample to several windows).
TEST(FollowingDelayMix, HeldSettingsGiveMixStereoOverAFixedLineBitForBit)
{
    const HeldCase cases[] = {
        {44100, {1.0, 0.8, 6}},      {48000, {0.9, 0.7, -12}},     {96000, {1.0, 0.8, 0}},
        {48000, {0.5, 1.0, 250}},    {44100, {0.0, 0.0, -250}},    {100, {1.0, 0.8, 6}}, // 0 samples: one
        {1000, {1.0, 0.8, 1}},       {8000, {1.3, -0.2, 3}},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, Delay " << c.settings.delayMs);
        constexpr std::size_t kSamples = 40000;
        std::vector<double> left = sorvanta::testing::Noise(kSamples, 1);
        std::vector<double> right = sorvanta::testing::Noise(kSamples, 2);
        left[100] = -0.0; // signed zeros go through the line too
        right[100] = -0.0;
        std::vector<double> expectedLeft = left;
        std::vector<double> expectedRight = right;

        DelayLine fixed;
        ASSERT_TRUE(fixed.Init(0.0, DelayLengthSamples(c.rate, c.settings.delayMs)));
        const std::atomic<double> dry{c.settings.dryOut};
        const std::atomic<double> ex{c.settings.exVol};
        const std::atomic<std::int32_t> delay{c.settings.delayMs};
        MixStereo(expectedLeft.data(), expectedRight.data(), kSamples, MixControls{dry, ex, delay}, fixed);

        FollowingDelayMix following;
        ASSERT_TRUE(following.Init(c.rate, 250));
        std::mt19937 sizes(c.rate);
        for (std::size_t done = 0; done < kSamples;) {
            const std::size_t count = std::min<std::size_t>(kSamples - done, sizes() % 3000 + 1);
            following.Mix(left.data() + done, right.data() + done, static_cast<std::uint32_t>(count), c.settings);
            done += count;
        }
        for (std::size_t i = 0; i < kSamples; ++i) {
            ASSERT_TRUE(SameBits(left[i], expectedLeft[i]) && SameBits(right[i], expectedRight[i]))
                << "sample " << i << ": " << left[i] << ", " << right[i] << " instead of " << expectedLeft[i] << ", "
                << expectedRight[i];
        }
    }
}

// At 1 kHz a millisecond is a sample and a glide 10 samples. Both channels
// carry a ramp, so the mono sum of sample t is t and a tap L samples back
// reads t - L (0 before the start); ExVol 1 makes the delayed channel the
// delayed sum alone.
struct Step {
    std::uint32_t at;     // sample where a call with this Delay starts
    std::int32_t delayMs;
};

struct ChangeCase {
    const char* what;
    std::vector<Step> steps;
    // What the delayed channel holds at `at`, and which channel that is.
    std::vector<std::pair<std::uint32_t, double>> delayedAt;
};

TEST(FollowingDelayMix, DelayChangesGlideToTheNewLengthOverTheRecentPast)
{
    const auto glide = [](double t, double from, double to, double k) {
        // sample k of a glide of 10
        const double toNew = (k + 1) / 10.0;
        return (t - from) * (1.0 - toNew) + (t - to) * toNew;
    };
    const ChangeCase cases[] = {
        {"lengthened", {{0, 5}, {30, 8}},
         {{29, 24.0}, {30, glide(30, 5, 8, 0)}, {34, glide(34, 5, 8, 4)}, {39, 31.0}, {50, 42.0}}},
        {"shortened", {{0, 8}, {30, 3}},
         {{29, 21.0}, {30, glide(30, 8, 3, 0)}, {38, glide(38, 8, 3, 8)}, {39, 36.0}, {45, 42.0}}},
        {"changed again while gliding: from where the glide was heading", {{0, 5}, {30, 8}, {34, 12}},
         {{33, glide(33, 5, 8, 3)}, {34, glide(34, 8, 12, 0)}, {43, 31.0}, {50, 38.0}}},
        {"to the other channel: at once", {{0, 5}, {30, -8}}, {{29, 24.0}, {30, 22.0}, {40, 32.0}}},
        {"away from 0: the sums went on being taken", {{0, 0}, {30, 6}}, {{30, 24.0}, {31, 25.0}}},
        {"to 0 and back: no glide", {{0, 5}, {30, 0}, {35, 9}}, {{29, 24.0}, {35, 26.0}, {36, 27.0}}},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr std::uint32_t kSamples = 60;
        std::vector<double> left(kSamples), right(kSamples);
        for (std::uint32_t t = 0; t < kSamples; ++t) left[t] = right[t] = t;
        FollowingDelayMix mix;
        ASSERT_TRUE(mix.Init(1000, 250));
        std::vector<std::int32_t> delayOf(kSamples);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const std::uint32_t end = i + 1 < c.steps.size() ? c.steps[i + 1].at : kSamples;
            const std::uint32_t at = c.steps[i].at;
            std::fill(delayOf.begin() + at, delayOf.begin() + end, c.steps[i].delayMs);
            mix.Mix(left.data() + at, right.data() + at, end - at, {1.0, 1.0, c.steps[i].delayMs});
        }
        for (const auto& [t, expected] : c.delayedAt) {
            ASSERT_NE(delayOf[t], 0);
            const double delayed = delayOf[t] > 0 ? right[t] : left[t];
            const double dry = delayOf[t] > 0 ? left[t] : right[t];
            EXPECT_DOUBLE_EQ(delayed, expected) << "sample " << t;
            EXPECT_EQ(dry, static_cast<double>(t)) << "sample " << t;
        }
    }
}

TEST(FollowingDelayMix, ResetSilencesTheRingAndAnUnreadyMixLeavesSamplesAlone)
{
    FollowingDelayMix mix;
    double left[4] = {1.0, 0.0, 0.0, 0.0};
    double right[4] = {1.0, 0.0, 0.0, 0.0};
    mix.Mix(left, right, 4, {0.5, 1.0, 6});
    EXPECT_EQ(left[0], 1.0) << "no Init, no mix";
    EXPECT_FALSE(mix.Init(0, 250));
    EXPECT_FALSE(mix.Ready());

    ASSERT_TRUE(mix.Init(1000, 250));
    EXPECT_EQ(mix.MaxLength(), 250u);
    mix.Mix(left, right, 2, {1.0, 1.0, 3});
    mix.Reset();
    mix.Mix(left + 2, right + 2, 2, {1.0, 1.0, 3});
    EXPECT_EQ(right[3], 0.0) << "the impulse of sample 0 was heard after Reset";
}

} // namespace
} // namespace sorvanta
