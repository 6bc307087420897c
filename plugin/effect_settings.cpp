/*
 * Creates and copies the per-instance record, moves its four parameters to and from their stored
 * form, and allocates a stream's work block. Each parameter is a separate relaxed atomic: another
 * thread sees every single value whole, but during an update it may see new values beside old
 * ones. Creation uses allocation that does not throw and reports failure as null.
 */
#include "plugin/effect_settings.h"

#include <algorithm>
#include <new>

namespace sorvanta {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

std::unique_ptr<double[]> AllocateWorkArray() noexcept
{
    auto array = std::unique_ptr<double[]>(new (std::nothrow) double[kWorkBlockSamples]);
    if (array) std::fill_n(array.get(), kWorkBlockSamples, 0.0);
    return array;
}

} // namespace

std::unique_ptr<WorkBlock> WorkBlock::Create(bool stereo) noexcept
{
    std::unique_ptr<WorkBlock> work(new (std::nothrow) WorkBlock);
    if (!work) return nullptr;
    work->left = AllocateWorkArray();
    // Returning early frees what was already allocated, as `work` owns it.
    if (!work->left) return nullptr;
    if (stereo) {
        work->right = AllocateWorkArray();
        if (!work->right) return nullptr;
    }
    // The descriptor borrows the arrays owned by `left` and `right`, so it is filled last and must
    // be set again if either is replaced. For mono the right pointer is null.
    work->block = SampleBlock{kWorkBlockSamples, work->left.get(), work->right.get()};
    return work;
}

std::unique_ptr<EffectSettings> SettingsFromParameters(const ParameterSet& values) noexcept
{
    std::unique_ptr<EffectSettings> settings(new (std::nothrow) EffectSettings);
    if (settings) ApplyParameters(*settings, values);
    return settings;
}

void ApplyParameters(EffectSettings& settings, const ParameterSet& values) noexcept
{
    settings.DryOut.store(FactorFromStored(values.dryOut), kRelaxed);
    settings.ExVol.store(FactorFromStored(values.exVol), kRelaxed);
    // The same 32 bits read as signed: 0xFFFFFFFF becomes -1 ms.
    settings.Delay.store(static_cast<std::int32_t>(values.delay), kRelaxed);
    settings.FacFading.store(FactorFromStored(values.facFading), kRelaxed);
}

ParameterSet ParametersFromSettings(const EffectSettings& settings) noexcept
{
    return ParameterSet{
        StoredFromFactor(settings.DryOut.load(kRelaxed)),
        StoredFromFactor(settings.ExVol.load(kRelaxed)),
        static_cast<std::uint32_t>(settings.Delay.load(kRelaxed)),
        StoredFromFactor(settings.FacFading.load(kRelaxed)),
    };
}

std::unique_ptr<EffectSettings> CopyParameters(const EffectSettings& source) noexcept
{
    std::unique_ptr<EffectSettings> copy(new (std::nothrow) EffectSettings);
    if (!copy) return nullptr;
    // Going through ParameterSet would truncate to whole percents and turn a factor of 0.29 into
    // 0.28.
    copy->DryOut.store(source.DryOut.load(kRelaxed), kRelaxed);
    copy->ExVol.store(source.ExVol.load(kRelaxed), kRelaxed);
    copy->Delay.store(source.Delay.load(kRelaxed), kRelaxed);
    copy->FacFading.store(source.FacFading.load(kRelaxed), kRelaxed);
    return copy;
}

} // namespace sorvanta
