#include "lv2/instance.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "lv2/control_values.h"
#include "plugin/parameters.h"

namespace sorvanta::lv2 {
namespace {

// The longest |Delay| the table lets a person set, in ms.
constexpr std::uint32_t LongestDelayMs() noexcept
{
    const ParameterInfo& delay = kParameterTable[kDelayIndex];
    const std::int64_t lowest = delay.minimum;
    const std::int64_t highest = delay.maximum;
    return static_cast<std::uint32_t>(std::max(lowest < 0 ? -lowest : lowest, highest < 0 ? -highest : highest));
}

} // namespace

std::unique_ptr<Instance> Instance::Create(double sampleRate) noexcept
{
    // Written so that NaN fails too.
    if (!(sampleRate >= kLowestRate && sampleRate <= kHighestRate)) return nullptr;
    std::unique_ptr<Instance> instance(new (std::nothrow) Instance);
    if (!instance) return nullptr;
    instance->samples_.reset(new (std::nothrow) double[2 * std::size_t{kBlockSamples}]);
    const auto rate = static_cast<std::uint32_t>(std::lround(sampleRate));
    if (!instance->samples_ || !instance->mix_.Init(rate, LongestDelayMs())) return nullptr;
    return instance;
}

void Instance::Connect(std::uint32_t port, void* data) noexcept
{
    if (port < kPortCount) ports_[port] = static_cast<float*>(data);
}

void Instance::Run(std::uint32_t frames) noexcept
{
    const float* const leftIn = ports_[kLeftIn];
    const float* const rightIn = ports_[kRightIn];
    float* const leftOut = ports_[kLeftOut];
    float* const rightOut = ports_[kRightOut];
    if (leftIn == nullptr || rightIn == nullptr || leftOut == nullptr || rightOut == nullptr) return;

    // Controls hold still for one call of run(); a host that changes them
    // inside its block splits the block into several calls.
    const HeldMixSettings settings{
        FactorFromStored(static_cast<std::uint32_t>(HeldValue(ports_[kDryOutPort], kParameterTable[kDryOutIndex]))),
        FactorFromStored(static_cast<std::uint32_t>(HeldValue(ports_[kExVolPort], kParameterTable[kExVolIndex]))),
        HeldValue(ports_[kDelayPort], kParameterTable[kDelayIndex]),
    };

    double* const left = samples_.get();
    double* const right = samples_.get() + kBlockSamples;
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t count = std::min(frames - done, kBlockSamples);
        // Both inputs are read before an output is written, so any output
        // may share its buffer with any input.
        std::copy_n(leftIn + done, count, left);
        std::copy_n(rightIn + done, count, right);
        mix_.Mix(left, right, count, settings);
        std::copy_n(left, count, leftOut + done);
        std::copy_n(right, count, rightOut + done);
        done += count;
    }
}

} // namespace sorvanta::lv2
