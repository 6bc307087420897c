// Integrated loudness against an independent computation: the weighting
// filter with the coefficients the recommendation publishes for 48 kHz,
// every 400 ms block summed from the filtered samples, and both gates
// applied to the list of blocks; and against libebur128 measuring every
// block exactly (not through its histogram).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <ebur128.h>

#include "host/analysis/loudness_worker.h"
#include "tests/analysis/signals.h"

namespace sorvanta::test {
namespace {

using host::analysis::LoudnessWorker;

std::vector<double> Weighted(const std::vector<double>& x)
{
    // Shelf, then high pass, as published for 48 kHz.
    const double stages[2][5] = {
        {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585},
        {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621}};
    std::vector<double> y = x;
    for (const auto& s : stages) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double in = v;
            v = s[0] * in + s[1] * x1 + s[2] * x2 - s[3] * y1 - s[4] * y2;
            x2 = x1, x1 = in, y2 = y1, y1 = v;
        }
    }
    return y;
}

std::optional<double> ReferenceLoudness(const std::vector<std::vector<double>>& channels, int rate)
{
    std::vector<std::vector<double>> weighted;
    for (const auto& c : channels) weighted.push_back(Weighted(c));
    const std::size_t block = 4 * static_cast<std::size_t>(rate) / 10, step = block / 4;
    std::vector<double> z;
    for (std::size_t start = 0; start + block <= channels[0].size(); start += step) {
        double sum = 0;
        for (const auto& c : weighted) {
            for (std::size_t i = start; i < start + block; ++i) sum += c[i] * c[i];
        }
        z.push_back(sum / block);
    }
    const auto lufs = [](double ms) { return -0.691 + 10 * std::log10(ms); };
    const auto gated = [&](double gate) -> std::optional<double> {
        double sum = 0;
        int n = 0;
        for (const double v : z) {
            if (v > 0 && lufs(v) > gate) sum += v, ++n;
        }
        if (n == 0) return std::nullopt;
        return lufs(sum / n);
    };
    const auto ungated = gated(-70.0);
    if (!ungated) return std::nullopt;
    return gated(std::max(-70.0, *ungated - 10.0));
}

std::optional<double> Measured(const StereoSignal& signal, unsigned channels, int rate, bool onThread = true)
{
    LoudnessWorker worker(channels, rate, onThread);
    // Odd block sizes, so that blocks straddle the worker's buffers and steps.
    for (std::size_t done = 0, block = 1; done < signal.left.size(); done += block, block = block * 3 + 7) {
        block = std::min(block, signal.left.size() - done);
        worker.Add(signal.left.data() + done, channels == 2 ? signal.right.data() + done : nullptr, block);
    }
    return worker.Integrated();
}

// Loud noise, a passage more than 10 LU quieter (the relative gate drops
// it), one below the absolute gate, and unrelated channels.
StereoSignal GatedPassages(int rate)
{
    StereoSignal signal = Unrelated(3 * rate, 0.2);
    Append(signal, Scaled(Sine(2 * rate, rate, 1000.0, 0.005), 1.0));
    Append(signal, Unrelated(rate, 1e-5));
    Append(signal, Scaled(Sine(2 * rate + 1234, rate, 300.0, 0.3), -0.5));
    return signal;
}

struct StateCloser {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

std::optional<double> Libebur128(const StereoSignal& signal, unsigned channels, int rate)
{
    std::unique_ptr<ebur128_state, StateCloser> state(ebur128_init(channels, rate, EBUR128_MODE_I));
    std::vector<double> frames;
    for (std::size_t i = 0; i < signal.left.size(); ++i) {
        frames.push_back(signal.left[i]);
        if (channels == 2) frames.push_back(signal.right[i]);
    }
    ebur128_add_frames_double(state.get(), frames.data(), signal.left.size());
    double lufs = 0;
    if (ebur128_loudness_global(state.get(), &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs)) return std::nullopt;
    return lufs;
}

TEST(Loudness, ConcurrentMeasurementGatesEveryBlockExactly)
{
    struct Case {
        const char* name;
        int rate;
        unsigned channels;
        StereoSignal signal;
    };
    const Case cases[] = {
        {"stereo passages at 48 kHz", 48000, 2, GatedPassages(48000)},
        {"mono passages at 48 kHz", 48000, 1, GatedPassages(48000)},
        {"near mono at 44.1 kHz", 44100, 2, Scaled(Unrelated(5 * 44100, 0.1).left, 0.9)},
        {"passages at 44.1 kHz", 44100, 2, GatedPassages(44100)},
        {"passages at 96 kHz", 96000, 2, GatedPassages(96000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto measured = Measured(c.signal, c.channels, c.rate);
        ASSERT_TRUE(measured);
        EXPECT_EQ(Measured(c.signal, c.channels, c.rate, false), measured) << "in line";
        if (c.rate == 48000) {
            std::vector<std::vector<double>> channels{c.signal.left};
            if (c.channels == 2) channels.push_back(c.signal.right);
            const auto reference = ReferenceLoudness(channels, c.rate);
            ASSERT_TRUE(reference);
            EXPECT_NEAR(*measured, *reference, 0.001);
        }
        const auto other = Libebur128(c.signal, c.channels, c.rate);
        ASSERT_TRUE(other);
        EXPECT_NEAR(*measured, *other, 0.01);
    }
}

struct SideBySideCase {
    const char* name;
    StereoSignal a, b;
    unsigned aChannels, bChannels;
    // Frames per Add of each, and how far `a` may run ahead of `b`.
    std::size_t aPiece, bPiece, lead;
};

// Feeds `a` and `b` in turn on this thread, `a` at most `lead` frames
// ahead, as a stream hands out its input ahead of its output.
std::pair<std::optional<double>, std::optional<double>> SideBySide(const SideBySideCase& c, int rate)
{
    LoudnessWorker a(c.aChannels, rate, false), b(c.bChannels, rate, false);
    EXPECT_TRUE(LoudnessWorker::MeasureSideBySide(a, b));
    std::size_t aDone = 0, bDone = 0;
    const auto feed = [](LoudnessWorker& worker, const StereoSignal& signal, std::size_t& done, std::size_t piece) {
        const std::size_t count = std::min(piece, signal.left.size() - done);
        worker.Add(signal.left.data() + done, signal.right.data() + done, count);
        done += count;
    };
    while (aDone < c.a.left.size() || bDone < c.b.left.size()) {
        const bool aMay = aDone < c.a.left.size() && (aDone < bDone + c.lead || bDone == c.b.left.size());
        if (aMay) {
            feed(a, c.a, aDone, c.aPiece);
        } else {
            feed(b, c.b, bDone, c.bPiece);
        }
    }
    return {a.Integrated(), b.Integrated()};
}

// Filtering two signals side by side gives each the bits it has measured
// alone, however far one runs ahead: the waiting side's frames must be
// measured, in order, once.
TEST(Loudness, SideBySideMeasuresEachAsAlone)
{
    constexpr int kRate = 44100;
    const StereoSignal passages = GatedPassages(kRate);
    StereoSignal widened = Unrelated(passages.left.size(), 0.3);
    StereoSignal shorter = Scaled(Sine(passages.left.size() - 5000, kRate, 440.0, 0.4), -0.7);
    const std::size_t whole = passages.left.size();
    const SideBySideCase cases[] = {
        {"input a block ahead, in the plug-in's pulls", passages, widened, 2, 2, 4096, 16384, 16384},
        {"mono beside stereo", passages, widened, 1, 2, 4096, 16384, 16384},
        {"stereo beside mono", widened, passages, 2, 1, 1000, 777, 5000},
        {"in lock step, odd pieces", passages, widened, 2, 2, 1234, 1234, 1234},
        {"one side whole before the other", passages, widened, 2, 2, 7000, 9000, whole},
        {"one side whole in one piece", passages, widened, 2, 2, whole, 16384, whole},
        {"the other side ends first", passages, shorter, 2, 2, 4096, 16384, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [a, b] = SideBySide(c, kRate);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, *Measured(c.a, c.aChannels, kRate, false));
        EXPECT_EQ(*b, *Measured(c.b, c.bChannels, kRate, false));
    }
}

TEST(Loudness, SideBySideOnlyForTwoInLineAtOneRate)
{
    LoudnessWorker inLine(2, 48000, false), alsoInLine(2, 48000, false), onThread(2, 48000, true),
        otherRate(2, 44100, false);
    EXPECT_FALSE(LoudnessWorker::MeasureSideBySide(inLine, onThread));
    EXPECT_FALSE(LoudnessWorker::MeasureSideBySide(inLine, otherRate));
    EXPECT_TRUE(LoudnessWorker::MeasureSideBySide(inLine, alsoInLine));
}

TEST(Loudness, NoneForSilenceLessThanOneBlockOrTooLowARate)
{
    constexpr int kRate = 48000;
    EXPECT_FALSE(Measured(Scaled(std::vector<double>(kRate, 0.0), 1.0), 2, kRate)) << "silence";
    EXPECT_FALSE(Measured(Scaled(Sine(kRate * 4 / 10 - 1, kRate, 1000.0, 0.5), 1.0), 2, kRate)) << "short";
    EXPECT_TRUE(Measured(Scaled(Sine(kRate * 4 / 10, kRate, 1000.0, 0.5), 1.0), 2, kRate)) << "one block";
    // Too low a rate for the weighting: no loudness, rather than a failure.
    EXPECT_FALSE(Measured(Scaled(Sine(3000, 3000, 500.0, 0.5), 1.0), 1, 3000)) << "3 kHz";
    EXPECT_TRUE(Measured(Scaled(Sine(8000, 8000, 500.0, 0.5), 1.0), 1, 8000)) << "8 kHz";
}

} // namespace
} // namespace sorvanta::test
