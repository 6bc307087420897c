// The widening mix for every kind of setting, checked to the bit against an
// independent model. The record's fields are set directly, as the settings
// window and preset loads do.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "dsp/mix_testing.h"
#include "plugin/effect_settings.h"
#include "host/stream/wave_format.h"
#include "tests/plugin/scripted_source.h"
#include "tests/support/noise.h"
#include "tests/support/reference_widener.h"

namespace sorvanta::testing {
namespace {

// Streams known samples through ProcessStream and compares the output, with exact equality, to
// ReferenceWidener or to a formula written out in the test. Open creates a record, stores the
// controls, opens the stream and connects source_; each Process call then pulls the next samples
// from that source. Set changes the controls between calls, while the delay length stays as it was
// when the stream opened. A test that opens a second record first replaces source_, so that its
// input starts again at sample 0.
constexpr std::uint32_t kRate = 44100;

class MixFixture : public ::testing::Test {
protected:
    // The controls have to be stored before OpenStream, which fixes the delay length from Delay.
    // Open may be called again in one test: the reset closes and frees the record before it.
    void Open(const Controls& controls, double facFading = 0.9)
    {
        EffectSettings* raw = nullptr;
        ASSERT_EQ(Initialize(nullptr, nullptr, nullptr, &raw), 1);
        settings_.reset(raw);
        Set(controls);
        settings_->FacFading = facFading;
        const WAVEFORMATEX format = host::WaveFormatFor(2, kRate);
        ASSERT_EQ(OpenStream(settings_.get(), &format), 1);
        SetStreamCallBack(&ScriptedSource::Callback, &source_, settings_.get());
    }

    void Set(const Controls& c)
    {
        settings_->DryOut = c.dryOut;
        settings_->ExVol = c.exVol;
        settings_->Delay = c.delay;
    }

    // Processes `count` samples and returns the left and right output.
    std::pair<std::vector<double>, std::vector<double>> Process(std::uint32_t count)
    {
        // A short count is reported but doesn't stop the test; the block's contents are returned
        // either way.
        HostBlock host(count);
        EXPECT_EQ(ProcessStream(&host.block, settings_.get()), count);
        return {host.left, host.right};
    }

    // Members are built in the order they are declared, so both noise vectors have to stand before
    // source_, which is made from them.
    std::vector<double> left_ = Noise(20000, 21);
    std::vector<double> right_ = Noise(20000, 22);
    ScriptedSource source_{left_, right_};
    struct Closer {
        void operator()(EffectSettings* s) const
        {
            CloseStream(s);
            Free(s);
        }
    };
    // Declared last and so destroyed first: the stream is closed while the source its callback
    // points to still exists.
    std::unique_ptr<EffectSettings, Closer> settings_;
};

// A setting, and the widest group the mix may use: the widest this
// processor has, quads (AVX without AVX-512), or pairs only, as on
// processors without AVX.
class MixLaw : public MixFixture, public ::testing::WithParamInterface<std::tuple<Controls, std::ptrdiff_t>> {
    // Built before the test body runs, so the limit already holds when Open and Process are
    // called.
    ScopedMixGroupLimit limit_{std::get<1>(GetParam())};
};

TEST_P(MixLaw, MatchesTheModelToTheBit)
{
    const Controls c = std::get<0>(GetParam());
    Open(c);
    // The sign only chooses the side, so the length comes from the magnitude, rounded down: 6 ms
    // gives 264600 / 1000 = 264 samples, and -1 ms gives 44. The 64-bit product can't overflow.
    const auto delaySamples = static_cast<std::uint32_t>(std::uint64_t{kRate} * static_cast<std::uint32_t>(c.delay < 0 ? -c.delay : c.delay) / 1000);
    ReferenceWidener reference(delaySamples);
    const auto [outLeft, outRight] = Process(10000);
    for (std::uint32_t i = 0; i < 10000; ++i) {
        // Mix replaces l and r with the expected output, so both have to start as the input
        // sample.
        double l = left_[i];
        double r = right_[i];
        reference.Mix(l, r, c);
        ASSERT_EQ(outLeft[i], l) << "sample " << i;
        ASSERT_EQ(outRight[i], r) << "sample " << i;
    }
}

// Eight settings times three group widths make 24 cases. Among them are both signs of Delay, zero,
// a negative ExVol, and 42949672.95, which is 4294967295 / 100, the largest 32-bit number taken as
// a percentage.
INSTANTIATE_TEST_SUITE_P(Settings, MixLaw,
                         ::testing::Combine(::testing::Values(Controls{1.0, 0.8, 6}, Controls{0.5, 0.0, 6},
                                                              Controls{0.7, 1.0, 6}, Controls{0.5, 0.3, -6},
                                                              Controls{0.5, 0.8, 0}, Controls{0.01, 0.29, 250},
                                                              Controls{42949672.95, 0.8, -1},
                                                              Controls{1.0, -0.5, 6}),
                                            ::testing::Values(std::ptrdiff_t{8}, std::ptrdiff_t{4},
                                                              std::ptrdiff_t{2})));

TEST_F(MixFixture, ExVolZeroGivesTheDryMonoSumOnBothChannels)
{
    Open({0.5, 0.0, 6});
    const auto [outLeft, outRight] = Process(1000);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        const double mono = (right_[i] + left_[i]) * 0.5;
        // Inputs of 0.25 and 0.5 have the mono sum 0.375, so both channels give 0.1875.
        ASSERT_EQ(outLeft[i], mono * 0.5);
        ASSERT_EQ(outRight[i], mono * 0.5);
    }
}

TEST_F(MixFixture, ExVolOneGivesTheMonoSumOfLSamplesEarlierOnTheDelayedChannel)
{
    constexpr std::uint32_t kL = 264;
    for (const std::int32_t delay : {6, -6}) {
        // A fresh source for each sign; without it the second run would go on at sample 2000 while
        // the check starts at 0.
        source_ = ScriptedSource(left_, right_);
        Open({0.5, 1.0, delay});
        const auto [outLeft, outRight] = Process(2000);
        // A positive Delay puts the earlier sum on the right channel, a negative one on the left.
        const auto& delayed = delay > 0 ? outRight : outLeft;
        const auto& dry = delay > 0 ? outLeft : outRight;
        for (std::uint32_t i = 0; i < 2000; ++i) {
            const double mono = (right_[i] + left_[i]) * 0.5;
            const double earlier = i < kL ? 0.0 : (right_[i - kL] + left_[i - kL]) * 0.5;
            // At ExVol 1 the dry share has weight 0, and the earlier sum comes through without
            // DryOut's 0.5. The first 264 samples are therefore silent on this channel.
            ASSERT_EQ(delayed[i], mono * 0.5 * 0.0 + earlier) << "Delay " << delay << " sample " << i;
            ASSERT_EQ(dry[i], mono * 0.5) << "Delay " << delay << " sample " << i;
        }
    }
}

TEST_F(MixFixture, ZeroDelayScalesTheStereoImageWithoutAMonoSum)
{
    // Opposite samples cancel in a mono sum, so any mixing of the channels would give 0 instead of
    // 0.25 and -0.25.
    source_ = ScriptedSource({0.5, 0.5}, {-0.5, -0.5});
    Open({0.5, 0.8, 0});
    const auto [outLeft, outRight] = Process(2);
    EXPECT_EQ(outLeft, (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(outRight, (std::vector<double>{-0.25, -0.25}));
}

TEST_F(MixFixture, ChangesMidStreamApplyFromTheNextSampleWithoutClearingTheLine)
{
    Open({1.0, 0.8, 6});
    // The model follows the same changes at the same samples.
    const std::vector<std::pair<std::uint32_t, Controls>> schedule{
        {700, {1.0, 0.8, 6}}, {500, {1.0, 0.8, -6}}, {300, {0.25, 0.5, -6}}, {400, {0.25, 0.5, 6}},
        {200, {0.25, 0.5, 0}}, {600, {0.9, 0.1, 100}} /* the length stays 264 until reopened */};
    // One model runs through all the steps, so its line carries over from one to the next as the
    // stream's must. A length taken anew from the last step's 100 ms would be 4410.
    ReferenceWidener reference(264);
    std::uint32_t offset = 0;
    for (const auto& [count, controls] : schedule) {
        Set(controls);
        const auto [outLeft, outRight] = Process(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            double l = left_[offset + i];
            double r = right_[offset + i];
            reference.Mix(l, r, controls);
            ASSERT_EQ(outLeft[i], l) << "sample " << offset + i;
            ASSERT_EQ(outRight[i], r) << "sample " << offset + i;
        }
        // Keeps the comparison in step with the source, which goes on where the last block ended:
        // the controls change at samples 700, 1200, 1500, 1900 and 2100.
        offset += count;
    }
}

TEST_F(MixFixture, StreamOpenedWithZeroDelayDelaysByOneSampleLater)
{
    source_ = ScriptedSource({1.0, 0.0, 0.0}, {1.0, 0.0, 0.0});
    Open({1.0, 1.0, 0});
    // A stream opened at 5 ms would delay by 220 samples; here only the side and the mix change,
    // and the single pulse comes out on the right one sample late.
    Set({1.0, 1.0, 5});
    const auto [outLeft, outRight] = Process(3);
    EXPECT_EQ(outRight, (std::vector<double>{0.0, 1.0, 0.0}));
}

TEST_F(MixFixture, FadingFactorNeverChangesTheSound)
{
    Open({0.8, 0.6, -6}, 0.9);
    const auto reference = Process(5000);
    for (const double facFading : {0.0, -3.0, 1e300}) {
        source_ = ScriptedSource(left_, right_);
        // A new record starts with an empty delay line, so each run can equal the first one
        // exactly.
        Open({0.8, 0.6, -6}, facFading);
        EXPECT_EQ(Process(5000), reference) << facFading;
    }
}

} // namespace
} // namespace sorvanta::testing
