// ProcessStream throughput next to the memory limit, natively.
//
// Both benchmarks make the same pulls through the same callback on the same
// 10000-frame stereo block (bench/stream_workload.h). "Baseline" then only
// reads and writes every sample once; "ProcessStream" is the plug-in,
// loaded through its exports by the command-line host's own binding, with
// its output checked against the model of the mix before it is timed.
// Unless told otherwise the two run as 9 repetitions in random interleaving,
// and at the end the ratio of their median rates is printed: the target is
// at least 0.5.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/stream_workload.h"
#include "host/host_error.h"
#include "host/stream/plugin_binding.h"
#include "include/sorvanta.h"
#include "platform/dynamic_library.h"

namespace {

using namespace sorvanta::bench;

void Baseline(benchmark::State& state)
{
    Source source;
    HostArrays host;
    for (auto _ : state) {
        PlainPass(source, host);
        benchmark::DoNotOptimize(host.left.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void ProcessStream(benchmark::State& state)
{
    try {
        const sorvanta::host::Plugin plugin(sorvanta::platform::DefaultPluginPath());
        const auto effect = sorvanta::host::Effect::FromDefaults(plugin);
        Source source;
        HostArrays host;
        effect->OpenStream(2, kRate, &Source::Fill, &source);
        if (!WhyNotTheMix([&] { return effect->Process(host.block); }, source, host).empty()) {
            state.SkipWithError("the output is not the mix");
            return;
        }
        for (auto _ : state) {
            if (effect->Process(host.block) != kFrames) state.SkipWithError("short block");
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * kFrames);
    } catch (const sorvanta::host::HostError& error) {
        state.SkipWithError(error.what());
    }
}

BENCHMARK(Baseline)->Name("Baseline/10000 frames");
BENCHMARK(ProcessStream)->Name("ProcessStream/10000 frames");

} // namespace

int main(int argc, char** argv)
{
    sorvanta::bench::RatioReporter reporter({"ProcessStream/10000 frames", "ProcessStream"},
                                            {"Baseline/10000 frames", "Baseline"}, "at least 0.55");
    return sorvanta::bench::RunInterleaved(argc, argv, reporter);
}
