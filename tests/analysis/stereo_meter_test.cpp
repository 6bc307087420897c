// The figures of signals whose figures are known in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "host/analysis/stereo_meter.h"
#include "tests/analysis/signals.h"

namespace sorvanta::test {
namespace {

using host::analysis::StereoFigures;
using host::analysis::StereoMeter;

constexpr int kRate = 48000;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Without loudness, the meter finds non-finite samples through its sums
// rather than by a scan of its own.
StereoFigures Measure(const StereoSignal& signal, std::size_t block = 4096, double integerSteps = 0.0,
                      bool loudness = true)
{
    StereoMeter meter(2, kRate, integerSteps, loudness);
    // Feeds the meter as a stream would, with a shorter last block. An empty signal makes no call
    // to Add at all.
    for (std::size_t done = 0; done < signal.left.size(); done += block) {
        const std::size_t n = std::min(block, signal.left.size() - done);
        meter.Add(signal.left.data() + done, signal.right.data() + done, n);
    }
    return meter.Figures();
}

void ExpectFigure(const std::optional<double>& actual, std::optional<double> expected, double tolerance,
                  const char* name)
{
    SCOPED_TRACE(name);
    // Presence is compared first: an undefined figure must stay undefined, not turn into 0. A
    // failed ASSERT leaves only this function, so the caller goes on to the next figure.
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (!expected) return;
    // Infinities need plain equality, because EXPECT_NEAR would subtract them and get NaN, which
    // is within no tolerance.
    if (std::isinf(*expected)) {
        EXPECT_EQ(*actual, *expected);
    } else {
        EXPECT_NEAR(*actual, *expected, tolerance);
    }
}

struct KnownCase {
    const char* name;
    StereoSignal signal;
    std::optional<double> correlation, sideToMidDb, balanceDb, monoChangeDb;
};

TEST(StereoMeter, FiguresOfSignalsKnownInClosedForm)
{
    const auto sine = Sine(2 * kRate, kRate, 440.0, 0.5);
    // With a silent right channel the correlation has zero energy in its denominator and is
    // undefined. Mid and side are then both L/2, hence 0 dB between them, and the mono energy L²/4
    // against the mean channel energy L²/2 gives 10 * log10(0.5), about -3.01 dB.
    const KnownCase cases[] = {
        {"mono", Scaled(sine, 1.0), 1.0, -kInf, 0.0, 0.0},
        {"anti-phase", Scaled(sine, -1.0), -1.0, kInf, 0.0, -kInf},
        {"left only", Scaled(sine, 0.0), std::nullopt, 0.0, kInf, 10.0 * std::log10(0.5)},
        // M = 0.75 L, S = 0.25 L; mean channel energy (1 + 0.25) / 2.
        {"right at half", Scaled(sine, 0.5), 1.0, 20.0 * std::log10(0.25 / 0.75), 20.0 * std::log10(2.0),
         10.0 * std::log10(0.5625 / 0.625)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StereoFigures f = Measure(c.signal);
        ExpectFigure(f.correlation, c.correlation, 1e-12, "correlation");
        ExpectFigure(f.sideToMidDb, c.sideToMidDb, 1e-9, "side to mid");
        ExpectFigure(f.balanceDb, c.balanceDb, 1e-9, "balance");
        ExpectFigure(f.monoChangeDb, c.monoChangeDb, 1e-9, "mono change");
        EXPECT_EQ(f.frames, sine.size());
    }
}

TEST(StereoMeter, UnrelatedChannelsLoseThreeDecibelsInMono)
{
    const StereoFigures f = Measure(Unrelated(4 * kRate, 0.5));
    EXPECT_NEAR(*f.correlation, 0.0, 0.01);
    // For independent channels of equal level the cross term averages out, so the energy of (L +
    // R) / 2 is half the mean channel energy. The tolerances allow for the cross term that a
    // finite stretch of noise leaves.
    EXPECT_NEAR(*f.monoChangeDb, -3.01, 0.05);
    EXPECT_NEAR(*f.sideToMidDb, 0.0, 0.1);
}

// Every figure of the two, bit for bit.
void ExpectSameFigures(const StereoFigures& actual, const StereoFigures& expected)
{
    // Optionals compare equal when both are empty, so figures missing on both sides agree. A NaN
    // equals nothing, itself included, and would fail.
    EXPECT_EQ(actual.correlation, expected.correlation);
    EXPECT_EQ(actual.worstWindowCorrelation, expected.worstWindowCorrelation);
    EXPECT_EQ(actual.worstWindowStartSeconds, expected.worstWindowStartSeconds);
    EXPECT_EQ(actual.sideToMidDb, expected.sideToMidDb);
    EXPECT_EQ(actual.monoChangeDb, expected.monoChangeDb);
    EXPECT_EQ(actual.samplePeak, expected.samplePeak);
    EXPECT_EQ(actual.clippedSamples, expected.clippedSamples);
    EXPECT_EQ(actual.integratedLufs, expected.integratedLufs);
    EXPECT_EQ(actual.truePeak, expected.truePeak);
}

TEST(StereoMeter, FiguresDoNotDependOnHowTheSignalIsCut)
{
    // The extra 123 frames keep the end off any block boundary of 4800.
    const StereoSignal signal = Unrelated(kRate + 123, 0.7);
    for (const bool loudness : {true, false}) {
        // A block as long as the signal hands it over in a single call.
        const StereoFigures whole = Measure(signal, signal.left.size(), 0.0, loudness);
        // Equality to the last bit only holds if the sums are grouped by position in the signal
        // and not by call, since floating-point addition depends on its order.
        for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4800}}) {
            SCOPED_TRACE(block);
            ExpectSameFigures(Measure(signal, block, 0.0, loudness), whole);
        }
    }
}

TEST(StereoMeter, WorstWindowFindsTheAntiPhasePassageAndIgnoresAQuietTail)
{
    const auto sine = Sine(kRate, kRate, 440.0, 0.5);
    StereoSignal signal = Scaled(sine, 1.0);
    Append(signal, Scaled(sine, 1.0));
    // Multiplying before dividing keeps this in whole numbers: 48000 * 6 / 10 = 28800 frames, or
    // 0.6 s. The passage has to be long enough to hold a complete window, as one that reaches into
    // the in-phase sine would read above -1.
    Append(signal, Scaled(Sine(kRate * 6 / 10, kRate, 440.0, 0.5), -1.0));  // 2.0 s .. 2.6 s
    Append(signal, Scaled(sine, 1.0));
    Append(signal, Unrelated(kRate, 1e-5));  // -100 dB: below the gate

    const StereoFigures f = Measure(signal);
    EXPECT_NEAR(*f.worstWindowCorrelation, -1.0, 1e-12);
    EXPECT_NEAR(*f.worstWindowStartSeconds, 2.0, 1e-12);
    // 3 s in phase against 0.6 s in anti-phase at the same level give (3 - 0.6) / 3.6, about 0.67.
    // The noise adds next to nothing to the sums.
    EXPECT_GT(*f.correlation, 0.5);

    // Without the passage, the noise floor must not become the worst window.
    StereoSignal calm = Scaled(sine, 1.0);
    Append(calm, Unrelated(kRate, 1e-5));
    // Unrelated noise correlates near 0, well under the sine's 1, so it would win if its windows
    // were counted.
    EXPECT_NEAR(*Measure(calm).worstWindowCorrelation, 1.0, 1e-9);
}

TEST(StereoMeter, ASignalShorterThanAWindowIsItsOwnWorstWindow)
{
    // 4800 frames, a tenth of a second. The level of the right channel does not matter to the
    // correlation, only its sign does.
    const StereoFigures f = Measure(Scaled(Sine(kRate / 10, kRate, 440.0, 0.5), -0.5));
    EXPECT_EQ(f.worstWindowCorrelation, f.correlation);
    EXPECT_EQ(f.worstWindowStartSeconds, 0.0);
}

TEST(StereoMeter, LoudnessAndPeaksOfTheReferenceSine)
{
    // A 1 kHz sine at -23 dBFS in both channels measures -23 LUFS.
    const double amplitude = std::pow(10.0, -23.0 / 20.0);
    const StereoFigures f = Measure(Scaled(Sine(20 * kRate, kRate, 1000.0, amplitude), 1.0));
    ASSERT_TRUE(f.integratedLufs);
    EXPECT_NEAR(*f.integratedLufs, -23.0, 0.1);
    // 1000 Hz at 48000 has 48 samples a cycle, so sample 12 falls on the crest and the sample peak
    // already reaches the amplitude. The true peak can therefore be held to within 1 % of it.
    EXPECT_NEAR(f.samplePeak, amplitude, 1e-6);
    ASSERT_TRUE(f.truePeak);
    EXPECT_GE(*f.truePeak, f.samplePeak);
    EXPECT_NEAR(*f.truePeak, amplitude, amplitude * 0.01);

    // With loudness switched off, the loudness and the true peak are absent rather than zero, and
    // the other figures are still measured.
    StereoMeter without(2, kRate, 0.0, false);
    const auto sine = Sine(kRate, kRate, 1000.0, amplitude);
    without.Add(sine.data(), sine.data(), sine.size());
    EXPECT_FALSE(without.Figures().integratedLufs);
    EXPECT_FALSE(without.Figures().truePeak);
    EXPECT_NEAR(*without.Figures().correlation, 1.0, 1e-12);

    // Silence has no loudness figure at all, not one of minus infinity.
    EXPECT_FALSE(Measure(Scaled(std::vector<double>(kRate, 0.0), 1.0)).integratedLufs) << "silence";
}

TEST(StereoMeter, CountsSamplesAtOrBeyondTheEndsOfTheFormatsRange)
{
    constexpr double kSteps = 32768.0;  // 16-bit
    // A NaN is neither clipped nor a peak, at the start and at the end.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values just inside and just outside the 16-bit limits sit in both channels, so rounding and
    // the uneven ends of the range are both exercised.
    const StereoSignal signal{{nan, 0.5, 1.0, -1.25, 32766.5 / kSteps, 0.2, -32767.0 / kSteps},
                              {-1.0, 0.3, 1.5, 32766.49 / kSteps, 32767.0 / kSteps, -32767.6 / kSteps, nan}};
    // Floating point: magnitude 1 and beyond.
    EXPECT_EQ(Measure(signal).clippedSamples, 4u);
    // 16-bit: written as 32767 or -32768 (32766.5 rounds to even, 32766).
    EXPECT_EQ(Measure(signal, 4096, kSteps).clippedSamples, 6u);
    EXPECT_EQ(Measure(signal).samplePeak, 1.5);
    // A tolerance of zero asks for the exact value, which a double can hold because the divisor is
    // a power of two.
    EXPECT_NEAR(Measure(signal, 4096, kSteps).clipLevel, 32767.0 / kSteps, 0.0);
}

// Each case's signal with its non-finite samples replaced by 0 measures the
// same figures; the non-finite samples are counted and none of them clips.
TEST(StereoMeter, NonFiniteSamplesAreCountedAndMeasuredAsSilence)
{
    constexpr double kSteps = 32768.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        StereoSignal signal;
        // Frames to spoil, kept apart from the signal so that one list makes both the spoiled copy
        // and the one with zeros.
        std::vector<std::pair<bool, std::size_t>> spoiled;  // (right channel, frame)
        double value;
    };
    const auto sine = Sine(2 * kRate, kRate, 440.0, 0.5);
    // Frame 4810 lies in the second block of 4096, and frames 0 and 2 * kRate - 1 are the very
    // ends of the signal. The infinities fall on neighbouring frames of alternating channels.
    const Case cases[] = {
        {"one NaN in a mono-like signal", Scaled(sine, 1.0), {{false, 1000}}, nan},
        {"one NaN in unrelated channels", Unrelated(2 * kRate, 0.3), {{true, 5}}, nan},
        // In the second block, after the first step has ended in it.
        {"a NaN just after a step", Unrelated(2 * kRate, 0.3), {{false, 4810}}, nan},
        {"infinities", Scaled(sine, 0.5), {{false, 10}, {true, 11}, {false, 12}}, kInf},
        {"minus infinities", Scaled(sine, -1.0), {{true, 0}, {true, 2 * kRate - 1}}, -kInf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StereoSignal spoiled = c.signal, zeroed = c.signal;
        for (const auto& [right, frame] : c.spoiled) {
            (right ? spoiled.right : spoiled.left)[frame] = c.value;
            (right ? zeroed.right : zeroed.left)[frame] = 0.0;
        }
        // Both sample formats are run with and without loudness, since the clip limit depends on
        // the first and the way non-finite samples are found on the second.
        for (const double steps : {0.0, kSteps}) {
            for (const bool loudness : {true, false}) {
                const StereoFigures f = Measure(spoiled, 4096, steps, loudness);
                const StereoFigures expected = Measure(zeroed, 4096, steps, loudness);
                EXPECT_EQ(f.nonFiniteSamples, c.spoiled.size());
                ExpectSameFigures(f, expected);
            }
        }
    }
}

// Squares past the largest double look like a non-finite sample to the
// sums; the samples are then scanned, so a NaN after them is still found.
TEST(StereoMeter, FindsANaNAfterSquaresPastTheLargestDouble)
{
    StereoSignal signal = Unrelated(kRate, 0.3);
    // Its square would be 1e400, beyond the largest double of about 1.8e308, so it becomes
    // infinite although the sample is finite.
    signal.left[3] = 1e200;
    // Frame 4500 is in the second block of 4096, after the one with the huge sample. A sum already
    // spoiled by then must not hide it.
    signal.right[4500] = std::numeric_limits<double>::quiet_NaN();
    const StereoFigures f = Measure(signal, 4096, 0.0, false);
    // Only the NaN counts. The huge sample is finite and so remains the peak below.
    EXPECT_EQ(f.nonFiniteSamples, 1u);
    EXPECT_EQ(f.samplePeak, 1e200);
}

TEST(StereoMeter, ASignalOfNothingButNaNHasNoFigures)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN on the left and infinity on the right: both kinds count, one per channel and frame,
    // hence twice kRate.
    const StereoFigures f = Measure(StereoSignal{std::vector<double>(kRate, nan), std::vector<double>(kRate, kInf)});
    EXPECT_EQ(f.nonFiniteSamples, 2u * kRate);
    EXPECT_FALSE(f.HasFiniteSample());
    EXPECT_FALSE(f.correlation);
    EXPECT_FALSE(f.worstWindowCorrelation);
    EXPECT_FALSE(f.sideToMidDb);
    EXPECT_FALSE(f.integratedLufs);
    EXPECT_FALSE(f.truePeak);
    EXPECT_EQ(f.clippedSamples, 0u);

    StereoMeter mono(1, kRate, 0.0);
    const std::vector<double> nans(100, nan);
    // A one-channel meter is given a null right pointer. Its samples count once, so the total is
    // 100 and not 200.
    mono.Add(nans.data(), nullptr, nans.size());
    EXPECT_EQ(mono.Figures().nonFiniteSamples, 100u);
    EXPECT_FALSE(mono.Figures().HasFiniteSample());
}

TEST(StereoMeter, AMonoSignalMeasuresAsLeftEqualToRight)
{
    const auto sine = Sine(kRate, kRate, 440.0, 0.5);
    StereoMeter mono(1, kRate, 1.0);
    mono.Add(sine.data(), nullptr, sine.size());
    const StereoFigures f = mono.Figures();
    EXPECT_EQ(f.channels, 1);
    EXPECT_NEAR(*f.correlation, 1.0, 1e-12);
    // Side is exactly zero when both channels are the same samples, so this is a true minus
    // infinity. For the same reason the mono change below is exactly 0.
    EXPECT_EQ(*f.sideToMidDb, -kInf);
    EXPECT_EQ(*f.monoChangeDb, 0.0);
    EXPECT_TRUE(f.integratedLufs);
}

} // namespace
} // namespace sorvanta::test
