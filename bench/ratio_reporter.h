// Google Benchmark's usual table, then two of its rates and their ratio.
//
// On a shared machine only rates measured in the same run can be set side
// by side, so the benchmarks run with repetitions in random interleaving
// (RunInterleaved) and this compares the medians (or the single runs, when
// there are no repetitions).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sorvanta::bench {

struct RatedBenchmark {
    std::string name;  // as registered
    std::string label; // as printed
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints measured / reference with `target` beside it, such as
    // "at least 0.55".
    RatioReporter(RatedBenchmark measured, RatedBenchmark reference, std::string target)
        : measured_(std::move(measured)), reference_(std::move(reference)), target_(std::move(target))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool wanted = run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median"
                                                                   : run.repetitions <= 1;
            const auto items = run.counters.find("items_per_second");
            if (wanted && items != run.counters.end()) rates_[run.run_name.function_name] = items->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double reference = rates_[reference_.name];
        const double measured = rates_[measured_.name];
        if (reference <= 0.0 || measured <= 0.0) return;
        const int width = static_cast<int>(std::max(reference_.label.size(), measured_.label.size()));
        std::printf("\n%-*s %12.0f frames/s\n%-*s %12.0f frames/s\nratio %.2f (target %s)\n", width,
                    reference_.label.c_str(), reference, width, measured_.label.c_str(), measured,
                    measured / reference, target_.c_str());
    }

private:
    RatedBenchmark measured_;
    RatedBenchmark reference_;
    std::string target_;
    std::map<std::string, double> rates_;
};

// Runs the registered benchmarks through `reporter`, with nine repetitions
// in random interleaving unless the command line says otherwise. Returns
// main()'s exit status.
inline int RunInterleaved(int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions, interleaving});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace sorvanta::bench
