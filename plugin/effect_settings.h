// The per-instance record the host holds as an opaque handle.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "dsp/delay_line.h"
#include "dsp/mix.h"
#include "include/sorvanta.h"
#include "plugin/parameters.h"
#include "plugin/stream_pull.h"

namespace sorvanta {

constexpr std::uint32_t kWorkBlockSamples = kMaxPullSamples; // per channel

// The open stream's work block: a descriptor whose count records each
// pull's request, with the arrays the stream owns.
struct WorkBlock {
    SampleBlock block{};
    std::unique_ptr<double[]> left;
    std::unique_ptr<double[]> right;

    // Null when memory runs out.
    static std::unique_ptr<WorkBlock> Create(bool stereo) noexcept;
};

} // namespace sorvanta

// DryOut, ExVol and Delay are read for every sample while the settings
// window or a preset load may write them from another thread, so they are
// atomics: every read and write is whole, with no lock (relaxed order).
// DryOut and ExVol share one aligned 16-byte block, which processors with
// AVX let the mix read in one load that takes each of them whole.
struct EffectSettings {
    alignas(16) std::atomic<double> DryOut{0.0}; // dry level, factor
    std::atomic<double> ExVol{0.0};       // delayed share in the mixed channel, factor
    sorvanta::DelayLine delayLine;        // sized by OpenStream
    std::atomic<std::int32_t> Delay{0};   // ms; the sign picks the delayed channel
    std::atomic<double> FacFading{0.0};   // factor; stored and copied, never heard
    StreamCallback callback = nullptr;
    void* callbackData = nullptr;
    std::unique_ptr<sorvanta::WorkBlock> workBlock; // present exactly while a stream is open

    sorvanta::MixControls Controls() const noexcept { return {DryOut, ExVol, Delay}; }

    // Records live on the heap with their alignment kept: the 32-bit
    // compiler takes any new as 16-byte aligned, while the runtime's
    // allocator there gives 8.
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept
    {
        return ::operator new(size, std::align_val_t{alignof(EffectSettings)}, std::nothrow);
    }
    static void operator delete(void* record) noexcept
    {
        ::operator delete(record, std::align_val_t{alignof(EffectSettings)});
    }
    static void operator delete(void* record, const std::nothrow_t&) noexcept { operator delete(record); }
};

// Whole reads and writes without a lock: the processing thread must never
// wait for the settings window.
static_assert(std::atomic<double>::is_always_lock_free, "64-bit float controls need lock-free atomics");
static_assert(std::atomic<std::int32_t>::is_always_lock_free, "the delay control needs lock-free atomics");

namespace sorvanta {

// A new record holding `values`, with an empty delay line and no stream;
// null when memory runs out.
std::unique_ptr<EffectSettings> SettingsFromParameters(const ParameterSet& values) noexcept;
// Replaces the four parameters, leaving the line, callback and stream alone.
void ApplyParameters(EffectSettings& settings, const ParameterSet& values) noexcept;
ParameterSet ParametersFromSettings(const EffectSettings& settings) noexcept;
// A new record with the four parameter fields of `source` copied as they
// are (not through their stored form), an empty line and no stream; null
// when memory runs out.
std::unique_ptr<EffectSettings> CopyParameters(const EffectSettings& source) noexcept;

} // namespace sorvanta
