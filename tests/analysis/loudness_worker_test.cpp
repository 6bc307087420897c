// The loudness worker hands every block to libebur128 once and in order:
// what it measures on its thread equals the same measurement made in line.
#include <gtest/gtest.h>

#include <memory>

#include "host/analysis/loudness_worker.h"
#include "tests/analysis/signals.h"

namespace sorvanta::test {
namespace {

using host::analysis::LoudnessWorker;

constexpr int kRate = 48000;

struct StateCloser {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

TEST(LoudnessWorker, ConcurrentMeasurementEqualsTheSameMeasurementInLine)
{
    // Odd block sizes, so that blocks straddle the worker's buffers.
    const StereoSignal signal = Unrelated(7 * kRate + 333, 0.3);
    const int mode = EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM | EBUR128_MODE_TRUE_PEAK;

    std::unique_ptr<ebur128_state, StateCloser> inLine(ebur128_init(2, kRate, mode));
    std::vector<double> interleaved;
    for (std::size_t i = 0; i < signal.left.size(); ++i) interleaved.insert(interleaved.end(), {signal.left[i], signal.right[i]});
    ebur128_add_frames_double(inLine.get(), interleaved.data(), signal.left.size());

    LoudnessWorker worker(2, kRate, mode);
    for (std::size_t done = 0, block = 1; done < signal.left.size(); done += block, block = block * 3 + 7) {
        block = std::min(block, signal.left.size() - done);
        worker.Add(signal.left.data() + done, signal.right.data() + done, block);
    }
    auto* measured = const_cast<ebur128_state*>(worker.Drained());

    double expected = 0, actual = 0;
    ASSERT_EQ(ebur128_loudness_global(inLine.get(), &expected), EBUR128_SUCCESS);
    ASSERT_EQ(ebur128_loudness_global(measured, &actual), EBUR128_SUCCESS);
    EXPECT_EQ(actual, expected);
    for (unsigned channel = 0; channel < 2; ++channel) {
        ASSERT_EQ(ebur128_true_peak(inLine.get(), channel, &expected), EBUR128_SUCCESS);
        ASSERT_EQ(ebur128_true_peak(measured, channel, &actual), EBUR128_SUCCESS);
        EXPECT_EQ(actual, expected) << channel;
    }
}

} // namespace
} // namespace sorvanta::test
