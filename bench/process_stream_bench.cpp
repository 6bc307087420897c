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

// Prints the usual table, then the two rates in frames per second and their
// ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, compare medians; without, the single run.
            const bool wanted = run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median"
                                                                   : run.repetitions <= 1;
            const auto items = run.counters.find("items_per_second");
            if (wanted && items != run.counters.end()) rates_[run.run_name.function_name] = items->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double baseline = rates_["Baseline/10000 frames"];
        const double effect = rates_["ProcessStream/10000 frames"];
        if (baseline <= 0.0 || effect <= 0.0) return;
        std::printf("\nBaseline      %12.0f frames/s\nProcessStream %12.0f frames/s\n"
                    "ratio %.2f (target at least 0.50)\n",
                    baseline, effect, effect / baseline);
    }

private:
    std::map<std::string, double> rates_;
};

} // namespace

int main(int argc, char** argv)
{
    // Alternating repetitions unless the command line says otherwise: only
    // rates from the same run can be compared on a shared machine.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions, interleaving});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
