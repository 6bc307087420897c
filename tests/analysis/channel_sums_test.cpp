// The block kernel of the correlation sums against the frame-by-frame
// definition, bit for bit, on values where a reordered or fused sum would
// show: signed zeros, subnormals, values near overflow, NaN and infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "host/analysis/channel_sums.h"
#include "host/analysis/sample_extremes.h"

namespace sorvanta::test {
namespace {

using host::analysis::ChannelSums;
using host::analysis::SampleExtremes;

// A NaN's sign and payload mean nothing (the compiler may swap the
// operands of an addition, which picks another NaN): every NaN is one.
std::uint64_t Bits(double value)
{
    if (std::isnan(value)) return 0x7FF8000000000000u;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void ExpectSameBits(const ChannelSums& actual, const ChannelSums& expected)
{
    EXPECT_EQ(Bits(actual.leftSquares), Bits(expected.leftSquares));
    EXPECT_EQ(Bits(actual.rightSquares), Bits(expected.rightSquares));
    EXPECT_EQ(Bits(actual.products), Bits(expected.products));
    EXPECT_EQ(Bits(actual.midSquares), Bits(expected.midSquares));
    EXPECT_EQ(Bits(actual.sideSquares), Bits(expected.sideSquares));
}

TEST(ChannelSums, AddFramesGivesTheBitsOfAddingEachFrame)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<std::pair<double, double>>> cases = {
        {{0.0, 0.0}, {-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}},
        {{kTiny, -kTiny}, {3 * kTiny, kTiny}, {-kTiny, -kTiny}},
        {{kMax / 2, kMax / 2}, {kMax, -kMax}, {1e154, 1e154}, {1e-160, 3e-160}},
        {{0.1, 0.2}, {1e16, 1.0}, {1.0, -1e16}, {-3.0, 0.5}},
        {{nan, 0.5}, {0.25, kInf}, {-kInf, kInf}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        std::vector<double> left, right;
        ChannelSums expected{0.5, 0.25, -0.125, 1e-3, 7.0};  // sums already under way
        ChannelSums actual = expected;
        for (const auto& [l, r] : cases[c]) {
            left.push_back(l);
            right.push_back(r);
            expected.Add(l, r);
        }
        actual.AddFrames(left.data(), right.data(), left.size());
        ExpectSameBits(actual, expected);
    }

    // A longer run of rounding in every frame, with and without the
    // extremes alongside.
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> sample(-1.5, 1.5);
    std::vector<double> left(10007), right(10007);
    ChannelSums expected;
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = sample(random);
        right[i] = sample(random) * 1e-3 + left[i];
        expected.Add(left[i], right[i]);
    }
    ChannelSums plain, withExtremes;
    plain.AddFrames(left.data(), right.data(), left.size());
    SampleExtremes extremes(1.0, -1.0);
    withExtremes.AddFrames(left.data(), right.data(), left.size(), &extremes);
    ExpectSameBits(plain, expected);
    ExpectSameBits(withExtremes, expected);

    SampleExtremes separately(1.0, -1.0);
    separately.Add(left.data(), left.size());
    separately.Add(right.data(), right.size());
    EXPECT_EQ(extremes.peak, separately.peak);
    EXPECT_EQ(extremes.clipped, separately.clipped);
    EXPECT_GT(extremes.clipped, 0u);
}

} // namespace
} // namespace sorvanta::test
