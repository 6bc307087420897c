// The vector paths of the step sums against the scalar one, bit for bit,
// on values where a reordered or fused sum would show (signed zeros,
// subnormals, values near overflow, NaN and infinity), and the lanes
// against a frame-by-frame model of them, however the frames are cut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "host/analysis/lane_sums.h"
#include "host/analysis/sample_extremes.h"

namespace sorvanta::test {
namespace {

using host::analysis::ChannelSums;
using host::analysis::LaneSums;
using host::analysis::SampleExtremes;
using Path = LaneSums::Path;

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

struct Signal {
    std::vector<double> left, right;
};

Signal Tricky()
{
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {{0.0, -0.0, 0.0, -0.0, kTiny, 3 * kTiny, -kTiny, kMax / 2, kMax, 1e154, 1e-160, 0.1, 1e16, 1.0, -3.0,
             nan, 0.25, -kInf, 1.5, -1.0, 0.999},
            {0.0, 0.0, -0.0, -0.0, -kTiny, kTiny, -kTiny, kMax / 2, -kMax, 1e154, 3e-160, 0.2, 1.0, -1e16, 0.5,
             0.5, kInf, kInf, -1.5, 1.0, -0.999}};
}

Signal Random(std::size_t frames)
{
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> sample(-1.5, 1.5);
    Signal signal;
    for (std::size_t i = 0; i < frames; ++i) {
        signal.left.push_back(sample(random));
        signal.right.push_back(signal.left.back() * 0.7 + sample(random) * 1e-3);
    }
    return signal;
}

// Frame i into lane i mod 4, lanes combined pairwise: what the paths
// promise, written out.
ChannelSums Model(const Signal& s, bool mono)
{
    ChannelSums lanes[4];
    for (std::size_t i = 0; i < s.left.size(); ++i) lanes[i % 4].Add(s.left[i], mono ? s.left[i] : s.right[i]);
    ChannelSums first = lanes[0], second = lanes[2];
    first.Add(lanes[1]);
    second.Add(lanes[3]);
    first.Add(second);
    return first;
}

TEST(LaneSums, EveryPathAndEveryCutGivesTheBitsOfTheModel)
{
    for (const Signal& signal : {Tricky(), Random(10007)}) {
        for (const bool mono : {false, true}) {
            const ChannelSums expected = Model(signal, mono);
            for (const Path path : {Path::Scalar, Path::Sse2, Path::Avx, Path::Avx512, Path::Best}) {
                if (!LaneSums::Has(path)) continue;
                for (const std::size_t cut : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{4096}}) {
                    SCOPED_TRACE(testing::Message() << "frames " << signal.left.size() << " mono " << mono
                                                    << " path " << static_cast<int>(path) << " cut " << cut);
                    LaneSums sums;
                    for (std::size_t done = 0; done < signal.left.size(); done += cut) {
                        const std::size_t n = std::min(cut, signal.left.size() - done);
                        const double* left = signal.left.data() + done;
                        sums.Add(left, mono ? left : signal.right.data() + done, n, nullptr, path);
                    }
                    ExpectSameBits(sums.Combined(), expected);
                }
            }
        }
    }
}

TEST(LaneSums, ExtremesSeeEverySampleOnceOnEveryPath)
{
    // One signal that clips often, with a NaN and its peak in the right
    // channel; one quieter, whose peak is negative and which never clips.
    Signal clipping = Random(1001);
    clipping.left[500] = std::numeric_limits<double>::quiet_NaN();
    clipping.right[3] = -2.5;
    Signal clean = Random(1001);
    for (std::size_t i = 0; i < clean.left.size(); ++i) {
        clean.left[i] *= 0.5;
        clean.right[i] *= 0.5;
    }
    clean.left[777] = -0.9375;
    for (const Signal* signal : {&clipping, &clean}) {
        for (const bool mono : {false, true}) {
            SampleExtremes expected(1.0, -1.0);
            expected.Add(signal->left.data(), signal->left.size());
            if (!mono) expected.Add(signal->right.data(), signal->right.size());
            for (const Path path : {Path::Scalar, Path::Sse2, Path::Avx, Path::Avx512}) {
                if (!LaneSums::Has(path)) continue;
                SCOPED_TRACE(testing::Message() << "clean " << (signal == &clean) << " mono " << mono << " path "
                                                << static_cast<int>(path));
                const double* right = mono ? signal->left.data() : signal->right.data();
                LaneSums sums;
                SampleExtremes extremes(1.0, -1.0);
                sums.Add(signal->left.data(), right, 3, &extremes, path);
                sums.Add(signal->left.data() + 3, right + 3, signal->left.size() - 3, &extremes, path);
                EXPECT_EQ(extremes.peak, expected.peak);
                EXPECT_EQ(extremes.clipped, expected.clipped);
            }
            if (signal == &clipping) {
                EXPECT_EQ(expected.peak, mono ? std::fabs(expected.peak) : 2.5);
                EXPECT_GT(expected.clipped, 0u);
            } else {
                EXPECT_EQ(expected.peak, 0.9375);
                EXPECT_EQ(expected.clipped, 0u);
            }
        }
    }
}

} // namespace
} // namespace sorvanta::test
