// The mix against an independent model when the controls change between
// and during blocks, at every position relative to the ring and to the
// groups of samples that are mixed together.
#include "dsp/mix.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "support/noise.h"
#include "support/reference_widener.h"
#include "support/whole_readings.h"

namespace sorvanta {
namespace {

using testing::Controls;
using testing::Noise;
using testing::ReferenceWidener;

struct LiveControls {
    std::atomic<double> dryOut{1.0};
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

TEST(Mix, ChangesBetweenShortBlocksOfEveryLength)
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
TEST(Mix, ConcurrentWritesNeverTearAValue)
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

} // namespace
} // namespace sorvanta
