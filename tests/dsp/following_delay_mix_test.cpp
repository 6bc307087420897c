#include "dsp/following_delay_mix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/delay_length.h"
#include "dsp/mix.h"
#include "support/noise.h"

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

// At 1 kHz a millisecond is a sample. An impulse of 1.0 in both channels at
// sample 0; ExVol 1 makes the delayed channel the delayed sum alone.
struct ChangeCase {
    const char* what;
    std::int32_t before;    // ms, for the first `switchAt` samples
    std::uint32_t switchAt; // samples
    std::int32_t after;     // ms, from then on
    std::uint32_t heardAt;  // where the impulse comes out of the delayed channel; 0: nowhere
};

TEST(FollowingDelayMix, DelayChangesMoveTheTapAndKeepTheRecentPast)
{
    const ChangeCase cases[] = {
        {"lengthened before the impulse is out", 5, 3, 8, 8},
        {"shortened before the impulse is out", 8, 2, 3, 3},
        {"shortened past the impulse's age: the past is not replayed", 8, 6, 3, 0},
        {"from 0, which goes on taking the sums", 0, 4, 6, 6},
        {"from 0 onto a length already passed", 0, 7, 6, 0},
        {"to the other channel", 5, 2, -5, 5},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr std::uint32_t kSamples = 20;
        std::vector<double> left(kSamples, 0.0);
        std::vector<double> right(kSamples, 0.0);
        left[0] = right[0] = 1.0;
        FollowingDelayMix mix;
        ASSERT_TRUE(mix.Init(1000, 250));
        mix.Mix(left.data(), right.data(), c.switchAt, {1.0, 1.0, c.before});
        mix.Mix(left.data() + c.switchAt, right.data() + c.switchAt, kSamples - c.switchAt, {1.0, 1.0, c.after});

        for (std::uint32_t i = 1; i < kSamples; ++i) {
            const std::int32_t delay = i < c.switchAt ? c.before : c.after;
            const double delayed = delay > 0 ? right[i] : left[i];
            const double dry = delay > 0 ? left[i] : right[i];
            EXPECT_EQ(dry, 0.0) << "sample " << i;
            if (delay != 0) {
                EXPECT_EQ(delayed, i == c.heardAt ? 1.0 : 0.0) << "sample " << i;
            }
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
