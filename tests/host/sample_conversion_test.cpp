// Every path of the conversions against the one-sample rule, on the
// values where rounding, saturation and non-finite handling differ.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host/stream/sample_conversion.h"

namespace sorvanta::host {
namespace {

// Compares the block conversions between stereo doubles and interleaved samples with a plain loop,
// path by path. Integers written are held against QuantiseSample(), samples read against a
// widening cast and a multiply, and floats written against a narrowing cast. Two templated helpers
// serve both short and int, while the float test feeds both directions from one pair of buffers.
// QuantiseSample() is itself the reference for the integer output, so the last test ties it to
// literal results; a mistake shared by it and the paths would otherwise go unnoticed.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <typename Stored>
void ExpectMatchesOneSampleRule(const IntegerQuantiser& q, ConversionPath path)
{
    // One quantiser step as a sample value. With a full scale of 32768, 1.5 * step and 2.5 * step
    // are both ties that round to 2, while 1.0 comes to 32768 and has to saturate at 32767.
    const double step = 1.0 / q.fullScale;
    const std::vector<double> special{0.0,         -0.0,         0.5 * step,  1.5 * step,   2.5 * step,  -0.5 * step,
                                      -2.5 * step, 1.0,          -1.0,        1.0 - step,   -1.0 - step, 1e300,
                                      -1e300,      kInfinity,    -kInfinity,  std::nan(""), 0.3,         -0.7,
                                      1e-310,      0.999999999,  100.25 * step};
    // Every value once as a left and once as a right sample, in blocks of
    // odd and even lengths so that the scalar tail runs too.
    for (std::size_t frames : {special.size(), special.size() - 1}) {
        std::vector<double> left(special.begin(), special.begin() + static_cast<long>(frames));
        // Reversing the list puts different values in the two channels, so exchanged channels show
        // up. With all 21 frames only index 10 meets itself.
        std::vector<double> right(left.rbegin(), left.rend());
        std::vector<Stored> out(2 * frames);
        const std::uint64_t nonFinite = InterleaveIntegers(frames, left.data(), right.data(), q, out.data(), path);

        // The count covers both channels together. The list holds NaN and two infinities, and the
        // shorter block drops only 100.25 * step, so 6 is expected at both lengths.
        std::uint64_t expectedNonFinite = 0;
        for (std::size_t i = 0; i < frames; ++i) {
            EXPECT_EQ(out[2 * i], static_cast<Stored>(QuantiseSample(left[i], q))) << "left " << left[i];
            EXPECT_EQ(out[2 * i + 1], static_cast<Stored>(QuantiseSample(right[i], q))) << "right " << right[i];
            expectedNonFinite += (std::isfinite(left[i]) ? 0 : 1) + (std::isfinite(right[i]) ? 0 : 1);
        }
        EXPECT_EQ(nonFinite, expectedNonFinite);
    }
}

TEST(IntegerConversion, EveryPathFollowsTheOneSampleRule)
{
    for (const ConversionPath path :
         {ConversionPath::Best, ConversionPath::Avx512, ConversionPath::Avx, ConversionPath::Sse2,
          ConversionPath::Scalar}) {
        // A path that is not available is passed over without failing, so a pass covers only the
        // paths this machine has.
        if (!HasConversionPath(path)) continue;
        SCOPED_TRACE(static_cast<int>(path));
        // The first number is the steps per unit, the second the factor applied after rounding.
        // Here 8-bit steps lie 256 apart in a short, and further down 24-bit steps do the same in
        // an int.
        ExpectMatchesOneSampleRule<short>({128.0, 256.0}, path);
        ExpectMatchesOneSampleRule<short>({32768.0, 1.0}, path);
        ExpectMatchesOneSampleRule<int>({8388608.0, 256.0}, path);
        ExpectMatchesOneSampleRule<int>({2147483648.0, 1.0}, path);
    }
}

// Integer stereo into doubles, 16-bit and 32-bit: every path gives the
// one-sample rule (the sample as a double times the scale), bit for bit,
// for the extremes and at every length around the vectors.
template <typename Stored>
void ExpectSpreadAsOneSampleAtATime(const std::vector<Stored>& values, double unitScale, ConversionPath path)
{
    // The unit scales are powers of two and multiply exactly. 0.3 makes most products round, so a
    // path must also round as the plain double product does.
    for (const double scale : {unitScale, 0.3}) {
        for (std::size_t frames = 0; frames <= 21; ++frames) {
            std::vector<Stored> in(2 * frames);
            // Both lists have 11 values and 7 shares no factor with 11, so any 11 samples in a row
            // contain each value once, in scrambled order.
            for (std::size_t i = 0; i < in.size(); ++i) in[i] = values[(i * 7) % values.size()];
            // The spare element is a guard behind the block. With 0 frames it is the only element,
            // and it must stay untouched.
            std::vector<double> left(frames + 1, -9.0);
            std::vector<double> right(frames + 1, -9.0);
            DeinterleaveStereo(in.data(), frames, scale, left.data(), right.data(), path);
            for (std::size_t i = 0; i < frames; ++i) {
                // A failed ASSERT leaves only this helper; the calling test still goes on to its
                // next list or path.
                ASSERT_EQ(left[i], static_cast<double>(in[2 * i]) * scale) << "frame " << i << " of " << frames;
                ASSERT_EQ(right[i], static_cast<double>(in[2 * i + 1]) * scale) << "frame " << i << " of " << frames;
            }
            EXPECT_EQ(left[frames], -9.0) << "written past the block";
            EXPECT_EQ(right[frames], -9.0) << "written past the block";
        }
    }
}

TEST(IntegerConversion, EveryPathSpreadsIntegerStereoAsOneSampleAtATime)
{
    const std::vector<short> shorts{0, 1, -1, 32767, -32768, 12345, -23456, 2, -3, 100, -100};
    const std::vector<int> ints{0,          1,           -1,       2147483647, -2147483647 - 1, 8388607 * 256,
                                -8388608 * 256, 123456789, -987654321, 256,     -3};
    for (const ConversionPath path :
         {ConversionPath::Best, ConversionPath::Avx512, ConversionPath::Avx, ConversionPath::Sse2,
          ConversionPath::Scalar}) {
        if (!HasConversionPath(path)) continue;
        SCOPED_TRACE(static_cast<int>(path));
        ExpectSpreadAsOneSampleAtATime(shorts, 1.0 / 32768.0, path);
        ExpectSpreadAsOneSampleAtATime(ints, 1.0 / 2147483648.0, path);
    }
}

// Float stereo both ways: every path gives the loop's samples bit for bit,
// widened and scaled on the way in and rounded on the way out, NaN,
// infinities, negative zero and subnormals kept, at every length around
// the vectors.
TEST(FloatConversion, EveryPathConvertsStereoAsOneSampleAtATime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Stepping by 5 through 12 entries visits them all, but as samples alternate between channels,
    // left gets the even positions and right the odd ones. Adding or removing an entry changes
    // that split.
    const std::vector<float> floats{0.0f, -0.0f, 1.0f, -1.0f, 0.3f, -0.7f, 1e-40f, -1e-45f, 3e38f, inf, -inf, nan};
    // Doubles that round differently (ties, beyond float's range, below
    // its smallest step), and NaN with a payload.
    const std::vector<double> doubles{0.1,  -0.1, 1.0 + 0x1p-24, 1.0 + 0x1p-23 + 0x1p-24, 1e39, -1e39, 1e-46, -0.0,
                                      kInfinity, std::nan("7"), 0.75, -3.0000001};
    for (const ConversionPath path :
         {ConversionPath::Best, ConversionPath::Avx512, ConversionPath::Avx, ConversionPath::Sse2,
          ConversionPath::Scalar}) {
        if (!HasConversionPath(path)) continue;
        SCOPED_TRACE(static_cast<int>(path));
        for (std::size_t frames = 0; frames <= 21; ++frames) {
            std::vector<float> in(2 * frames);
            for (std::size_t i = 0; i < in.size(); ++i) in[i] = floats[(i * 5) % floats.size()];
            std::vector<double> left(frames + 1, -9.0);
            std::vector<double> right(frames + 1, -9.0);
            DeinterleaveStereo(in.data(), frames, 0.5, left.data(), right.data(), path);
            for (std::size_t i = 0; i < frames; ++i) {
                const double l = static_cast<double>(in[2 * i]) * 0.5;
                const double r = static_cast<double>(in[2 * i + 1]) * 0.5;
                // Bytes are compared because == would reject a matching NaN and accept 0.0 in
                // place of -0.0.
                ASSERT_EQ(std::memcmp(&left[i], &l, sizeof l), 0) << "left " << i << " of " << frames;
                ASSERT_EQ(std::memcmp(&right[i], &r, sizeof r), 0) << "right " << i << " of " << frames;
            }
            EXPECT_EQ(left[frames], -9.0) << "written past the block";
            EXPECT_EQ(right[frames], -9.0) << "written past the block";

            for (std::size_t i = 0; i < frames; ++i) {
                // Step 7 takes each channel through all 12 doubles in 12 frames, and the offset of
                // 3 keeps left and right on different entries.
                left[i] = doubles[(i * 7) % doubles.size()];
                right[i] = doubles[(i * 7 + 3) % doubles.size()];
            }
            std::vector<float> out(2 * frames + 1, -9.0f);
            InterleaveStereo(frames, left.data(), right.data(), out.data(), path);
            for (std::size_t i = 0; i < frames; ++i) {
                const float l = static_cast<float>(left[i]);
                const float r = static_cast<float>(right[i]);
                ASSERT_EQ(std::memcmp(&out[2 * i], &l, sizeof l), 0) << "left " << i << " of " << frames;
                ASSERT_EQ(std::memcmp(&out[2 * i + 1], &r, sizeof r), 0) << "right " << i << " of " << frames;
            }
            EXPECT_EQ(out[2 * frames], -9.0f) << "written past the block";
        }
    }
}

TEST(IntegerConversion, NonFiniteBecomesSilenceAndRangeSaturates)
{
    const IntegerQuantiser pcm16{32768.0, 1.0};
    EXPECT_EQ(QuantiseSample(std::nan(""), pcm16), 0);
    // Infinities give 0, unlike the huge finite values below, so the finite check has to come
    // before the clamp.
    EXPECT_EQ(QuantiseSample(kInfinity, pcm16), 0);
    EXPECT_EQ(QuantiseSample(-kInfinity, pcm16), 0);
    EXPECT_EQ(QuantiseSample(1e300, pcm16), 32767);
    EXPECT_EQ(QuantiseSample(-1e300, pcm16), -32768);
    EXPECT_EQ(QuantiseSample(2.5 / 32768.0, pcm16), 2);  // ties to even
    const IntegerQuantiser pcm8InShort{128.0, 256.0};
    // 1.0 scales to 128, is limited to 127 and only then multiplied, giving 32512. Clamping after
    // the multiplication would give 32767.
    EXPECT_EQ(QuantiseSample(1.0, pcm8InShort), 127 * 256);
}

} // namespace
} // namespace sorvanta::host
