// What both ProcessStream benchmarks time, natively and in the 32-bit
// Windows process: the same pulls through the same callback into the same
// 10000-frame stereo block (44.1 kHz, Delay 6 ms, the built-in settings),
// and the plain pass that the plug-in is measured against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "include/sorvanta.h"
#include "tests/support/reference_widener.h"

namespace sorvanta::bench {

constexpr std::uint32_t kFrames = 10000;   // per ProcessStream call
constexpr int kRate = 44100;               // Hz
constexpr std::uint32_t kPullLimit = 4096; // samples per callback call

// The host's side: fills each pull from a prepared stretch of input.
struct Source {
    std::vector<double> left = std::vector<double>(kPullLimit);
    std::vector<double> right = std::vector<double>(kPullLimit);

    Source()
    {
        for (std::uint32_t i = 0; i < kPullLimit; ++i) {
            left[i] = 0.5 * static_cast<double>(i % 97) / 97.0;
            right[i] = -0.25 * static_cast<double>(i % 89) / 89.0;
        }
    }

    static std::uint32_t SORVANTA_CALL Fill(void* data, SampleBlock* block)
    {
        const auto& self = *static_cast<Source*>(data);
        std::copy_n(self.left.data(), block->count, block->left);
        std::copy_n(self.right.data(), block->count, block->right);
        return block->count;
    }
};

// The block the host asks the plug-in to fill.
struct HostArrays {
    std::vector<double> left = std::vector<double>(kFrames);
    std::vector<double> right = std::vector<double>(kFrames);
    SampleBlock block{kFrames, left.data(), right.data()};
};

// The yardstick: the plug-in's pulls, then every sample read and written
// once (the channels swapped, so that nothing can be left out).
inline void PlainPass(Source& source, HostArrays& host)
{
    for (std::uint32_t done = 0; done < kFrames;) {
        const std::uint32_t count = std::min(kFrames - done, kPullLimit);
        SampleBlock piece{count, host.left.data() + done, host.right.data() + done};
        const std::uint32_t n = Source::Fill(&source, &piece);
        double* left = piece.left;
        double* right = piece.right;
        for (std::uint32_t i = 0; i < n; ++i) {
            const double l = left[i];
            const double r = right[i];
            left[i] = r;
            right[i] = l;
        }
        done += n;
    }
}

// Feeds the model of the mix the input of one block as Source delivers it
// (pulls of at most kPullLimit, each from the start of the prepared
// stretch) and returns the first frame where `host` differs from it, or
// kFrames when none does. The model carries its delay line across calls.
inline std::uint32_t FirstDifferenceFromTheMix(const Source& source, const HostArrays& host,
                                               testing::ReferenceWidener& model)
{
    const testing::Controls defaults{1.0, 0.8, 6};
    for (std::uint32_t frame = 0; frame < kFrames; ++frame) {
        const std::uint32_t at = frame % kPullLimit;
        double left = source.left[at];
        double right = source.right[at];
        model.Mix(left, right, defaults);
        if (host.left[frame] != left || host.right[frame] != right) return frame;
    }
    return kFrames;
}

// The delay line's length at the built-in 6 ms.
constexpr std::uint32_t kDelaySamples = static_cast<std::uint32_t>(kRate) * 6 / 1000;

// How many blocks both benchmarks hold to the mix before timing: enough
// for the delay line to wrap many times.
constexpr int kCheckedBlocks = 3;

// Calls `process` (one ProcessStream call into `host`, returning its
// count) kCheckedBlocks times, each block held to the model of the mix.
// Empty when every block is the mix, else what is wrong.
template <typename Process>
std::string WhyNotTheMix(Process&& process, const Source& source, const HostArrays& host)
{
    testing::ReferenceWidener model(kDelaySamples);
    for (int block = 0; block < kCheckedBlocks; ++block) {
        if (process() != kFrames) return "ProcessStream returned a short block";
        const std::uint32_t frame = FirstDifferenceFromTheMix(source, host, model);
        if (frame != kFrames) {
            return "output differs from the mix at frame " + std::to_string(frame) + " of block " +
                   std::to_string(block);
        }
    }
    return {};
}

} // namespace sorvanta::bench
