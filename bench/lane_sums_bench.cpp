// The step sums of the figures (LaneSums) on each path this processor has,
// with the peak and clip count taken in the same pass as the meter takes
// them, on a plug-in block of noise that stays in the cache: what a
// measured block costs the thread that measures it. Frames per second;
// compare paths and builds within one run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "host/analysis/lane_sums.h"
#include "host/analysis/sample_extremes.h"

namespace {

using sorvanta::host::analysis::LaneSums;
using sorvanta::host::analysis::SampleExtremes;

constexpr std::size_t kFrames = 4096;

void StepSums(benchmark::State& state, LaneSums::Path path)
{
    if (!LaneSums::Has(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    std::vector<double> left(kFrames), right(kFrames);
    std::mt19937 noise(1);
    std::uniform_real_distribution<double> sample(-0.5, 0.5);
    for (std::size_t i = 0; i < kFrames; ++i) {
        left[i] = sample(noise);
        right[i] = sample(noise);
    }
    LaneSums sums;
    SampleExtremes extremes(1.0, -1.0);
    for (auto _ : state) {
        sums.Add(left.data(), right.data(), kFrames, &extremes, path);
        benchmark::DoNotOptimize(sums);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}

BENCHMARK_CAPTURE(StepSums, avx512, LaneSums::Path::Avx512);
BENCHMARK_CAPTURE(StepSums, avx, LaneSums::Path::Avx);
BENCHMARK_CAPTURE(StepSums, sse2, LaneSums::Path::Sse2);
BENCHMARK_CAPTURE(StepSums, scalar, LaneSums::Path::Scalar);

} // namespace

BENCHMARK_MAIN();
