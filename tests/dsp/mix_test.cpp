// The mix against an independent model when the controls change between
// and during blocks, at every position relative to the ring and to the
// groups of samples that are mixed together; each case with the widest
// groups this processor has, with quads at most (as on processors with AVX
// but not AVX-512), with pairs only (as on processors without AVX), and one
// sample at a time.
#include "dsp/mix.h"
#include "dsp/mix_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/noise.h"
#include "tests/support/reference_widener.h"
#include "tests/support/whole_readings.h"

namespace sorvanta {
namespace {

using testing::Controls;
using testing::Noise;
using testing::ReferenceWidener;

struct LiveControls {
    alignas(16) std::atomic<double> dryOut{1.0}; // with exVol, one block the mix may read at once
    std::atomic<double> exVol{0.8};
    std::atomic<std::int32_t> delay{6};
    MixControls View() const { return {dryOut, exVol, delay}; }
    void Set(const Controls& c)
    {
        dryOut = c.dryOut;
        exVol = c.exVol;
        delay = c.delay;
    }
};

// The widest group the mix may use.
class Mix : public ::testing::TestWithParam<std::ptrdiff_t> {
    testing::ScopedMixGroupLimit limit_{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Groups, Mix, ::testing::Values(8, 4, 2, 1), [](const auto& info) {
    return info.param == 8 ? "Widest" : info.param == 4 ? "Quads" : info.param == 2 ? "Pairs" : "Singles";
});

TEST_P(Mix, ChangesBetweenShortBlocksOfEveryLength)
{
    constexpr std::uint32_t kLength = 7; // a ring that wraps inside most blocks
    const std::array<Controls, 5> settings{
        Controls{1.0, 0.8, 6}, Controls{0.5, 0.25, -3}, Controls{0.5, 0.25, 0}, Controls{2.0, 1.0, 1},
        Controls{0.75, 0.0, -6}};
    const auto left = Noise(4000, 1);
    const auto right = Noise(4000, 2);
    std::vector<double> outLeft = left;
    std::vector<double> outRight = right;

    LiveControls live;
    DelayLine line;
    ASSERT_TRUE(line.Init(0.0, kLength));
    ReferenceWidener reference(kLength);
    std::mt19937 generator(3);
    std::size_t at = 0;
    for (std::size_t block = 0; at < left.size(); ++block) {
        const Controls& c = settings[block % settings.size()];
        live.Set(c);
        const std::size_t size = std::min<std::size_t>(1 + generator() % 13, left.size() - at);
        MixStereo(outLeft.data() + at, outRight.data() + at, static_cast<std::uint32_t>(size), live.View(), line);
        for (std::size_t i = at; i < at + size; ++i) {
            double l = left[i];
            double r = right[i];
            reference.Mix(l, r, c);
            ASSERT_EQ(outLeft[i], l) << "sample " << i;
            ASSERT_EQ(outRight[i], r) << "sample " << i;
        }
        at += size;
    }
}

// Another thread rewrites the controls as fast as it can while blocks are
// mixed. The delay stays nonzero, so every sample pushes and the line holds
// the mono sums; each output pair must then be what some reading of the
// three controls gives: a torn value, or a sample mixed with nothing it
// read, shows up as an output no reading explains.
TEST_P(Mix, ConcurrentWritesNeverTearAValue)
{
    constexpr std::uint32_t kLength = 5;
    const testing::ControlValues values{{1.0, 0.3}, {0.8, 0.1}, {4, -9}};

    LiveControls live;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (unsigned n = 0; !stop.load(); ++n) {
            live.dryOut = values.dryOut[n & 1];
            live.exVol = values.exVol[(n >> 1) & 1];
            live.delay = values.delay[(n >> 2) & 1];
        }
    });

    const auto left = Noise(200000, 4);
    const auto right = Noise(200000, 5);
    std::vector<double> outLeft = left;
    std::vector<double> outRight = right;
    DelayLine line;
    ASSERT_TRUE(line.Init(0.0, kLength));
    for (std::size_t at = 0; at < left.size(); at += 1000) {
        MixStereo(outLeft.data() + at, outRight.data() + at, 1000, live.View(), line);
    }
    stop = true;
    writer.join();

    std::size_t unexplained = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double mono = (right[i] + left[i]) * 0.5;
        const double delayed = i < kLength ? 0.0 : (right[i - kLength] + left[i - kLength]) * 0.5;
        if (!testing::MixedFromWholeReadings(outLeft[i], outRight[i], mono, delayed, values)) ++unexplained;
    }
    EXPECT_EQ(unexplained, 0u);
}

// Equal to the bit, or both NaN (whose payloads the arithmetic may choose).
bool SameOutput(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// One bad input sample reaches the delayed channel once, L samples later,
// and is gone after that, in whatever group of samples it is mixed.
TEST_P(Mix, NonFiniteInputLeavesTheDelayedChannelAfterOneDelay)
{
    constexpr std::uint32_t kLength = 7;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    auto left = Noise(3000, 6);
    auto right = Noise(3000, 7);
    left[101] = kNaN;
    right[1502] = kInf;
    left[2203] = -kInf; // with right[2203] = inf: a NaN mono sum
    right[2203] = kInf;

    for (const Controls& c : {Controls{1.0, 0.8, 6}, Controls{0.5, 0.25, -3}}) {
        LiveControls live;
        live.Set(c);
        DelayLine line;
        ASSERT_TRUE(line.Init(0.0, kLength));
        std::vector<double> outLeft = left;
        std::vector<double> outRight = right;
        MixStereo(outLeft.data(), outRight.data(), static_cast<std::uint32_t>(left.size()), live.View(), line);

        ReferenceWidener reference(kLength);
        std::size_t nonFinite = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            double l = left[i];
            double r = right[i];
            reference.Mix(l, r, c);
            ASSERT_TRUE(SameOutput(outLeft[i], l)) << c << ", sample " << i << ": " << outLeft[i] << " for " << l;
            ASSERT_TRUE(SameOutput(outRight[i], r)) << c << ", sample " << i << ": " << outRight[i] << " for " << r;
            nonFinite += std::isfinite(outLeft[i]) && std::isfinite(outRight[i]) ? 0 : 1;
        }
        EXPECT_EQ(nonFinite, 6u) << c; // each bad sample, and each again L samples later
    }
}

// A host may pass overlapping arrays, the same array as both channels
// included. Every path must then give what mixing one sample at a time in
// index order gives: read both inputs, write the delayed channel, then the
// dry one (left, then right, with Delay 0).
TEST_P(Mix, OverlappingArraysGiveWhatOneSampleAtATimeGives)
{
    constexpr std::uint32_t kLength = 5;
    constexpr std::uint32_t kCount = 700;
    const std::array<Controls, 3> settings{Controls{1.0, 0.8, 6}, Controls{0.75, 0.3, -2}, Controls{0.5, 0.25, 0}};
    for (const std::ptrdiff_t offset : {0, 1, 2, 3, 4, 7, -1, -3}) {
        for (const Controls& c : settings) {
            const std::size_t margin = static_cast<std::size_t>(offset < 0 ? -offset : offset);
            const auto initial = Noise(kCount + margin, 8);
            const std::ptrdiff_t leftIndex = offset < 0 ? -offset : 0;

            std::vector<double> mixed = initial;
            LiveControls live;
            live.Set(c);
            DelayLine line;
            ASSERT_TRUE(line.Init(0.0, kLength));
            // Blocks of several sizes, so that groups meet the overlap at
            // every phase.
            for (std::uint32_t at = 0, size = 1; at < kCount; at += size, size = size % 13 + 1) {
                const std::uint32_t n = std::min(size, kCount - at);
                double* const left = mixed.data() + leftIndex + at;
                MixStereo(left, left + offset, n, live.View(), line);
            }

            std::vector<double> model = initial;
            ReferenceWidener reference(kLength);
            for (std::uint32_t i = 0; i < kCount; ++i) {
                double* const left = model.data() + leftIndex + i;
                reference.Mix(*left, *(left + offset), c);
            }
            for (std::size_t i = 0; i < model.size(); ++i) {
                ASSERT_TRUE(SameOutput(mixed[i], model[i]))
                    << c << ", right at left + " << offset << ", element " << i;
            }
        }
    }
}

} // namespace
} // namespace sorvanta
