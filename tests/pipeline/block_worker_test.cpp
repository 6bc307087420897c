// The block worker hands its measurement every frame once and in order,
// whatever the sizes it is given them in, and passes a failure on, on a
// thread of its own or in line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/pipeline/block_worker.h"

namespace sorvanta::test {
namespace {

using host::BlockWorker;

TEST(BlockWorker, ConcurrentMeasurementSeesEveryFrameOnceInOrder)
{
    std::vector<double> first(10007), second(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<double>(i), second[i] = -static_cast<double>(i);
    for (const bool onThread : {true, false})
    for (const bool stereo : {true, false}) {
        SCOPED_TRACE(std::string(onThread ? "on a thread, " : "in line, ") + (stereo ? "stereo" : "mono"));
        std::vector<double> seenFirst, seenSecond;
        std::size_t withoutSecond = 0;
        {
            // Three small buffers, so that Add waits for the worker often.
            BlockWorker worker(64, 3, [&](const double* a, const double* b, std::size_t frames) {
                seenFirst.insert(seenFirst.end(), a, a + frames);
                if (b != nullptr) seenSecond.insert(seenSecond.end(), b, b + frames);
                withoutSecond += b == nullptr ? 1 : 0;
                EXPECT_LE(frames, 64u);
            }, onThread);
            for (std::size_t done = 0, block = 1; done < first.size(); done += block, block = block * 3 + 5) {
                block = std::min(block, first.size() - done);
                worker.Add(first.data() + done, stereo ? second.data() + done : nullptr, block);
            }
            worker.Drain();
            EXPECT_EQ(seenFirst, first);
        }
        EXPECT_EQ(seenSecond, stereo ? second : std::vector<double>{});
        if (stereo) {
            EXPECT_EQ(withoutSecond, 0u);
        } else {
            EXPECT_GT(withoutSecond, 0u);
        }
    }
}

TEST(BlockWorker, ConcurrentFailureIsRaisedByDrain)
{
    for (const bool onThread : {true, false}) {
        SCOPED_TRACE(onThread);
        int calls = 0;
        BlockWorker worker(16, 2, [&](const double*, const double*, std::size_t) {
            ++calls;
            throw std::runtime_error("broken");
        }, onThread);
        const std::vector<double> samples(100, 0.5);
        worker.Add(samples.data(), nullptr, samples.size());
        EXPECT_THROW(worker.Drain(), std::runtime_error);
        EXPECT_EQ(calls, 1) << "blocks after a failure are not measured";
    }
}

} // namespace
} // namespace sorvanta::test
