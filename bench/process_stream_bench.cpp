// ProcessStream throughput next to the memory limit.
//
// Both benchmarks make the same pulls through the same callback on the same
// 10000-frame stereo block (44.1 kHz, Delay 6 ms, the built-in settings).
// "Baseline" then only reads and writes every sample once; "ProcessStream"
// is the plug-in, loaded through its exports by the command-line host's
// own binding. At the end
// the ratio of their rates is printed: the target is at least 0.5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/host_error.h"
#include "host/plugin_binding.h"
#include "include/sorvanta.h"
#include "platform/dynamic_library.h"

namespace {

constexpr std::uint32_t kFrames = 10000;     // per ProcessStream call
constexpr std::uint32_t kRate = 44100;       // Hz
constexpr std::uint32_t kPullLimit = 4096;   // samples per callback call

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

struct HostArrays {
    std::vector<double> left = std::vector<double>(kFrames);
    std::vector<double> right = std::vector<double>(kFrames);
    SampleBlock block{kFrames, left.data(), right.data()};
};

void Baseline(benchmark::State& state)
{
    Source source;
    HostArrays host;
    for (auto _ : state) {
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
