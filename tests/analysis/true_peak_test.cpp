// True peak against peaks known in closed form and against a reference
// computed here: the signal reconstructed at 16 times its rate through a
// long windowed sinc, straight from the definition.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/analysis/true_peak_meter.h"
#include "host/analysis/true_peak_scan.h"
#include "signals.h"

namespace sorvanta::test {
namespace {

using host::analysis::TruePeakMeter;

constexpr double kPi = 3.14159265358979323846;

double Db(double linear) { return 20.0 * std::log10(linear); }

double Measured(const StereoSignal& signal, unsigned channels, unsigned workers = 0, bool onThreads = true)
{
    TruePeakMeter meter(channels, workers, onThreads);
    for (std::size_t done = 0, block = 1; done < signal.left.size(); done += block, block = block * 3 + 11) {
        block = std::min(block, signal.left.size() - done);
        meter.Add(signal.left.data() + done, signal.right.data() + done, block);
    }
    return meter.Peak();
}

// The largest magnitude of the reconstruction at 16 points per sample, the
// signal being silent beyond its ends, through a sinc passing `band` of
// half the rate over 256 samples either side, under a Kaiser window of 10.
double Reference16(const std::vector<double>& x, double band)
{
    constexpr int kReach = 256, kPoints = 16;
    const auto i0 = [](double v) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k) sum += term *= (v / (2 * k)) * (v / (2 * k));
        return sum;
    };
    // The weight of a sample `o` samples before the point, at point p.
    std::vector<double> weights(2 * kReach * kPoints);
    for (int o = -kReach; o < kReach; ++o) {
        for (int p = 0; p < kPoints; ++p) {
            const double d = o + static_cast<double>(p) / kPoints, r = d / kReach;
            const double sinc = d == 0.0 ? band : std::sin(kPi * band * d) / (kPi * d);
            weights[static_cast<std::size_t>((o + kReach) * kPoints + p)] =
                sinc * i0(10.0 * std::sqrt(std::max(0.0, 1 - r * r))) / i0(10.0);
        }
    }
    double peak = 0.0;
    const long n = static_cast<long>(x.size());
    for (long i = 0; i < n; ++i) {
        for (int p = 0; p < kPoints; ++p) {
            double sum = 0.0;
            for (long m = std::max(0L, i - kReach + 1); m <= std::min(n - 1, i + kReach - 1); ++m) {
                sum += x[static_cast<std::size_t>(m)] * weights[static_cast<std::size_t>((i - m + kReach) * kPoints + p)];
            }
            peak = std::max(peak, std::fabs(sum));
        }
    }
    return peak;
}

std::vector<double> Tone(std::size_t frames, double cyclesPerSample, double phase, double amplitude)
{
    std::vector<double> x(frames);
    for (std::size_t i = 0; i < frames; ++i) x[i] = amplitude * std::sin(2 * kPi * cyclesPerSample * i + phase);
    return x;
}

// Tapered in and out, so that a tone's abrupt ends, which ring, do not
// count.
std::vector<double> Faded(std::vector<double> x)
{
    const std::size_t ramp = 300;
    for (std::size_t i = 0; i < ramp; ++i) {
        const double g = 0.5 - 0.5 * std::cos(kPi * i / ramp);
        x[i] *= g;
        x[x.size() - 1 - i] *= g;
    }
    return x;
}

// Noise whose level falls towards high frequencies, by 6 dB an octave
// above `corner` (a fraction of the rate), as music's does, then clipped
// with `gain` at its 3-sigma level.
std::vector<double> ClippedNoise(double corner, double gain, unsigned seed)
{
    std::vector<double> x = testing::Noise(2000, seed);
    const double a = std::exp(-2 * kPi * corner);
    double y = 0.0, power = 0.0;
    for (double& v : x) {
        v = y = a * y + (1 - a) * v;
        power += v * v;
    }
    const double scale = gain / (3 * std::sqrt(power / x.size()));
    for (double& v : x) v = std::max(-1.0, std::min(1.0, v * scale));
    return x;
}

TEST(TruePeak, AQuarterRateSineBetweenItsSamples)
{
    // Samples at ±A/√2: the sample peak is 3.01 dB below the true peak A.
    const double amplitude = 0.5;
    const auto x = Faded(Tone(44100, 0.25, kPi / 4, amplitude));
    EXPECT_NEAR(Db(*std::max_element(x.begin(), x.end())), Db(amplitude) - 3.0103, 1e-3);
    EXPECT_NEAR(Db(Measured(Scaled(x, 1.0), 2)), Db(amplitude), 0.01);
}

// Against a reconstruction through all of the band, and through 97.5 % of
// it, as a resampler's does. Where much of a peak lies in the last
// kilohertz below half the rate, as in heavily clipped material, the two
// differ by tenths of a decibel themselves.
TEST(TruePeak, WithinATenthOfADecibelOfTheReference)
{
    struct Case {
        const char* name;
        std::vector<double> signal;
        bool clipped = true;
    };
    const Case cases[] = {
        // About 1 %, 6 %, 14 % and 45 % of the samples clipped.
        {"noise clipped a little", ClippedNoise(0.005, 1.2, 3)},
        {"noise clipped", ClippedNoise(0.005, 1.6, 3)},
        {"noise clipped hard", ClippedNoise(0.005, 2.0, 3)},
        {"noise clipped to a square", ClippedNoise(0.005, 4.0, 3)},
        {"brighter noise clipped", ClippedNoise(0.016, 1.6, 3)},
        {"brighter noise clipped hard", ClippedNoise(0.016, 2.0, 3)},
        // The whole band matters to these.
        {"20 kHz at 44.1 kHz", Faded(Tone(2000, 20000.0 / 44100, 0.3, 0.7)), false},
        {"15 kHz at 44.1 kHz", Faded(Tone(2000, 15000.0 / 44100, 1.1, 0.7)), false},
        {"an impulse", [] { std::vector<double> x(200, 0.0); x[100] = 1.0; x[101] = -1.0; return x; }(), false},
    };
    const auto samplePeak = [](const std::vector<double>& x) {
        double peak = 0.0;
        for (const double v : x) peak = std::max(peak, std::fabs(v));
        return peak;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double measured = Measured(Scaled(c.signal, 1.0), 1);
        if (c.clipped) {
            EXPECT_NEAR(Db(measured), Db(Reference16(c.signal, 0.975)), 0.1);
            EXPECT_NEAR(Db(measured), Db(Reference16(c.signal, 1.0)), 0.15);
        } else {
            EXPECT_NEAR(Db(measured), Db(Reference16(c.signal, 1.0)), 0.1);
        }
        EXPECT_GE(measured, samplePeak(c.signal) * (1 - 1e-6));
    }
}

TEST(TruePeak, ConcurrentWorkersFindTheSamePeakHoweverMany)
{
    StereoSignal signal = Unrelated(100003, 0.4);
    signal.right[77777] = 0.99;
    const double one = Measured(signal, 2, 1);
    for (const unsigned workers : {2u, 3u, 5u}) EXPECT_EQ(Measured(signal, 2, workers), one) << workers;
    EXPECT_EQ(Measured(signal, 2, 3, false), one) << "in line";
    EXPECT_EQ(Measured(Scaled(signal.left, 1.0), 1), Measured(signal, 1, 3)) << "mono";
    EXPECT_GE(one, 0.99);
    EXPECT_EQ(Measured(StereoSignal{}, 2), 0.0) << "empty";
}

// The widest blocks of the scan, its narrower ones and its samples one at
// a time give the same values: the signal scanned whole (in the widest
// blocks the processor has, which skip the blocks that cannot beat the
// best so far) and in spans of 1 to 23 samples (the short ones entirely
// one by one, skipping nothing) finds the same largest value, bit for
// bit, at the same place.
TEST(TruePeak, EveryBlockWidthFindsTheSameValueAtTheSamePlace)
{
    using host::analysis::TruePeakScan;
    constexpr std::size_t kMargin = TruePeakScan::kMargin;
    // Noise with a tone whose crests fall between the samples, so that the
    // largest value is an interpolated one, a sum of every tap. Once
    // throughout; once quiet but for a click early on and, near the end, a
    // burst of a quarter of the rate whose samples all lie below the
    // click while its crests between them rise above it: the scan skips
    // nearly every block of the quiet part, and must not skip the burst.
    const StereoSignal noise = Unrelated(4099, 0.1);
    std::vector<float> steady, fading;
    for (std::size_t n = 0; n < noise.left.size(); ++n) {
        const double t = static_cast<double>(n);
        steady.push_back(static_cast<float>(noise.left[n] + 0.6 * std::sin(2 * kPi * 0.2437 * t + 0.3)));
        const double burst = n >= 3800 && n < 3840 ? 0.8 * std::cos(kPi / 2 * t + kPi / 4) : 0.0;
        fading.push_back(static_cast<float>((n == 100 ? 0.6 : 0.0) + noise.left[n] * 0.2 + burst));
    }
    for (std::vector<float>* signal : {&steady, &fading}) {
        SCOPED_TRACE(signal == &steady ? "steady" : "quiet, a click and a burst");
        std::vector<float> padded(kMargin, 0.0f);
        padded.insert(padded.end(), signal->begin(), signal->end());
        padded.resize(padded.size() + kMargin, 0.0f);
        const std::size_t count = signal->size();

        TruePeakScan::Best whole;
        TruePeakScan::Scan(padded.data(), count, 0, whole);
        for (const std::size_t step : {1u, 5u, 7u, 9u, 15u, 17u, 23u}) {
            TruePeakScan::Best combined;
            for (std::size_t start = 0; start < count; start += step) {
                TruePeakScan::Best part;
                TruePeakScan::Scan(padded.data() + start, std::min(step, count - start), start, part);
                combined = TruePeakScan::Best::Larger(combined, part);
            }
            EXPECT_EQ(combined.value, whole.value) << "spans of " << step;
            EXPECT_EQ(combined.position, whole.position) << "spans of " << step;
        }
        EXPECT_NE(whole.position % TruePeakScan::kPhases, 0u) << "the largest value should lie between samples";
        if (signal == &fading) {
            EXPECT_GE(whole.position / TruePeakScan::kPhases, 3800u) << "in the burst";
        }
    }
}

// The scan's bounds, on the signal that meets them: around a sample, 64
// samples of one magnitude whose signs follow the interpolator's, so that
// the value halfway to the next sample sums every tap's magnitude, as the
// bounds assume at most. A first such crest, 0.3 % lower, sets the best so
// far, and the second's bounds must still let it through: a bound short of
// its own rounding, by as little as a few tenths of a percent, would skip
// it and report the first. The magnitude lies just below a step of
// bfloat16, so that samples cut to it lose the most.
TEST(TruePeak, BoundsLetThroughACrestThatMeetsThem)
{
    using host::analysis::TruePeakScan;
    constexpr std::size_t kMargin = TruePeakScan::kMargin;
    constexpr std::size_t kHalf = TruePeakScan::kTaps / 2;
    const float magnitude = 0.5f * (1.0f + 1.0f / 128.0f - 1.0f / 1048576.0f);
    std::vector<float> signal(1000, 0.0f);
    // The value at n + 1/2 weighs sample n - k and n + 1 + k by
    // coefficients of sign (-1)^k.
    const auto crest = [&](std::size_t n, float height) {
        for (std::size_t k = 0; k < kHalf; ++k) {
            const float sign = k % 2 == 0 ? 1.0f : -1.0f;
            signal[n - k] = sign * height;
            signal[n + 1 + k] = sign * height;
        }
    };
    constexpr std::size_t kFirst = 200, kSecond = 700;
    crest(kFirst, magnitude * 0.997f);
    crest(kSecond, magnitude);
    std::vector<float> padded(kMargin, 0.0f);
    padded.insert(padded.end(), signal.begin(), signal.end());
    padded.resize(padded.size() + kMargin, 0.0f);

    TruePeakScan::Best whole, one;
    TruePeakScan::Scan(padded.data(), signal.size(), 0, whole);
    for (std::size_t n = 0; n < signal.size(); ++n) TruePeakScan::Scan(padded.data() + n, 1, n, one);
    EXPECT_EQ(one.position, kSecond * TruePeakScan::kPhases + TruePeakScan::kPhases / 2) << "the second crest";
    EXPECT_EQ(whole.value, one.value);
    EXPECT_EQ(whole.position, one.position);
}

} // namespace
} // namespace sorvanta::test
