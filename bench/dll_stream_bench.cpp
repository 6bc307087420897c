// Sorvanta.dll's ProcessStream in the 32-bit process a Windows host runs,
// next to the plain pass over the same block with the same pulls.
//
// The DLL is loaded with LoadLibrary and called through its exports, as a
// host does. Its output is checked against the model of the mix first.
// Then rounds alternate between the two, each round timing one run of
// each, and the medians of the rounds' rates are compared: on a shared,
// noisy machine only figures from the same run mean anything together.
//
//   dll_stream_bench [ROUNDS]     (default 15; run it under Wine elsewhere)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "bench/stream_workload.h"
#include "host/stream/plugin_binding.h"
#include "platform/dynamic_library.h"

namespace {

using namespace sorvanta::bench;

constexpr int kBlocksPerRun = 200; // 2 M frames: long next to the timer's step, short next to the noise

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency)
{
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Frames per second of `blocks` calls of `work`.
template <typename Work>
double Rate(Work&& work)
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int i = 0; i < kBlocksPerRun; ++i) work();
    QueryPerformanceCounter(&end);
    return static_cast<double>(kFrames) * kBlocksPerRun / Seconds(start, end, frequency);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

int Run(int rounds)
{
    const sorvanta::host::Plugin plugin(sorvanta::platform::DefaultPluginPath());
    const auto effect = sorvanta::host::Effect::FromDefaults(plugin);
    Source source;
    HostArrays host;
    effect->OpenStream(2, kRate, &Source::Fill, &source);

    const std::string wrong = WhyNotTheMix([&] { return effect->Process(host.block); }, source, host);
    if (!wrong.empty()) {
        std::fprintf(stderr, "%s: %s\n", plugin.Path().c_str(), wrong.c_str());
        return 1;
    }

    bool shortBlock = false;
    HostArrays plain;
    std::vector<double> plainRates;
    std::vector<double> effectRates;
    for (int round = 0; round < rounds; ++round) {
        plainRates.push_back(Rate([&] { PlainPass(source, plain); }));
        effectRates.push_back(Rate([&] {
            if (effect->Process(host.block) != kFrames) shortBlock = true;
        }));
    }
    if (shortBlock) {
        std::fprintf(stderr, "%s: ProcessStream returned a short block\n", plugin.Path().c_str());
        return 1;
    }

    const double plainRate = Median(plainRates);
    const double effectRate = Median(effectRates);
    std::printf("%s, %d alternating rounds of %d blocks of %u frames each, medians:\n", plugin.Path().c_str(),
                rounds, kBlocksPerRun, static_cast<unsigned>(kFrames));
    std::printf("plain pass    %12.0f frames/s\nProcessStream %12.0f frames/s\n", plainRate, effectRate);
    std::printf("ratio %.2f (target at least 0.50)\n", effectRate / plainRate);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    if (argc > 2 || rounds < 1) {
        std::fprintf(stderr, "usage: dll_stream_bench [ROUNDS]\n");
        return 2;
    }
    try {
        return Run(rounds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
