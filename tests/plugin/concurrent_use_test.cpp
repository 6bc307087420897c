// A record in use from several threads at once, as a host drives it: one
// thread streams through ProcessStream without pause while another moves
// the settings window's sliders and a third loads presets. Nothing may
// race, and every output sample must be the mix of whole control values,
// each one a value that some writer stored.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "plugin/effect_settings.h"
#include "support/noise.h"
#include "support/scratch_space.h"
#include "support/wave_format.h"
#include "support/whole_readings.h"

namespace sorvanta::testing {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::int32_t kOpeningDelayMs = 6;
constexpr std::uint32_t kDelaySamples = 264; // 44100 Hz × 6 ms, fixed until the stream is reopened

// Input served in order across pulls; the arrays are kept for the check.
struct Recording {
    std::vector<double> left;
    std::vector<double> right;
    std::size_t next = 0;

    static std::uint32_t SORVANTA_CALL Callback(void* data, SampleBlock* block)
    {
        auto& self = *static_cast<Recording*>(data);
        std::uint32_t n = 0;
        for (; n < block->count && self.next < self.left.size(); ++n, ++self.next) {
            block->left[n] = self.left[self.next];
            block->right[n] = self.right[self.next];
        }
        return n;
    }
};

// Slider moves as the settings window makes them: one control per move,
// each stored whole as the window converts a position.
void MoveSliders(EffectSettings& settings, const std::vector<std::uint32_t>& dryPercent,
                 const std::vector<std::uint32_t>& exPercent, const std::vector<std::int32_t>& delayMs,
                 const std::atomic<bool>& stop)
{
    for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
        switch (n % 3) {
        case 0: settings.DryOut.store(FactorFromStored(dryPercent[n / 3 % dryPercent.size()]), std::memory_order_relaxed); break;
        case 1: settings.ExVol.store(FactorFromStored(exPercent[n / 3 % exPercent.size()]), std::memory_order_relaxed); break;
        default: settings.Delay.store(delayMs[n / 3 % delayMs.size()], std::memory_order_relaxed); break;
        }
    }
}

// Preset loads as a host makes them from its own thread, alternating
// between two presets of the INI store.
void LoadPresets(EffectSettings& settings, const std::string& iniFile, const std::atomic<bool>& stop)
{
    for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
        LoadPreset(iniFile.c_str(), n % 2 == 0 ? "Near" : "Far", nullptr, &settings);
    }
}

TEST(ConcurrentUse, StreamingWhileTheWindowAndPresetLoadsWriteSeesOnlyWholeValues)
{
    // Slider positions: percent, percent and milliseconds (both signs, so
    // the delayed channel keeps changing sides; never 0, so every sample
    // feeds the line).
    const std::vector<std::uint32_t> dryPercent{100, 37, 250};
    const std::vector<std::uint32_t> exPercent{80, 15, 100};
    const std::vector<std::int32_t> delayMs{kOpeningDelayMs, -9, 40};
    // The presets: every parameter present, so no load default comes in.
    ScratchDirectory directory;
    const std::string presets = directory.File("presets.ini");
    WriteFileText(presets, "[Near]\nDryOut=55\nExVol=5\nDelay=-3\nFacFading=90\n"
                           "[Far]\nDryOut=120\nExVol=95\nDelay=250\nFacFading=10\n");
    const std::vector<std::uint32_t> presetDry{55, 120};
    const std::vector<std::uint32_t> presetEx{5, 95};
    const std::vector<std::int32_t> presetDelay{-3, 250};

    EffectSettings* settings = nullptr;
    ASSERT_EQ(Initialize(nullptr, nullptr, nullptr, &settings), 1);
    const WAVEFORMATEX format = WaveFormat(kRate);
    ASSERT_EQ(OpenStream(settings, &format), 1);
    Recording input{Noise(300000, 31), Noise(300000, 32)};
    SetStreamCallBack(&Recording::Callback, &input, settings);

    std::atomic<bool> stop{false};
    std::thread window(MoveSliders, std::ref(*settings), std::cref(dryPercent), std::cref(exPercent),
                       std::cref(delayMs), std::cref(stop));
    std::thread host(LoadPresets, std::ref(*settings), std::cref(presets), std::cref(stop));

    // Requests of every kind: single samples, whole and cut pulls.
    std::vector<double> outLeft;
    std::vector<double> outRight;
    const std::uint32_t requests[] = {1000, 4096, 9000, 1, 4097};
    for (std::size_t r = 0; outLeft.size() < input.left.size(); ++r) {
        std::vector<double> left(requests[r % 5]);
        std::vector<double> right(left.size());
        SampleBlock block{static_cast<std::uint32_t>(left.size()), left.data(), right.data()};
        const std::uint32_t done = ProcessStream(&block, settings);
        outLeft.insert(outLeft.end(), left.begin(), left.begin() + done);
        outRight.insert(outRight.end(), right.begin(), right.begin() + done);
        if (done < left.size()) break;
    }
    stop = true;
    window.join();
    host.join();
    CloseStream(settings);
    Free(settings);

    ASSERT_EQ(outLeft.size(), input.left.size());
    ControlValues values;
    for (const auto* percents : {&dryPercent, &presetDry})
        for (const std::uint32_t p : *percents) values.dryOut.push_back(FactorFromStored(p));
    for (const auto* percents : {&exPercent, &presetEx})
        for (const std::uint32_t p : *percents) values.exVol.push_back(FactorFromStored(p));
    values.delay = delayMs;
    values.delay.insert(values.delay.end(), presetDelay.begin(), presetDelay.end());
    std::size_t unexplained = 0;
    for (std::size_t i = 0; i < outLeft.size(); ++i) {
        const double mono = (input.right[i] + input.left[i]) * 0.5;
        const double delayed =
            i < kDelaySamples ? 0.0 : (input.right[i - kDelaySamples] + input.left[i - kDelaySamples]) * 0.5;
        if (!MixedFromWholeReadings(outLeft[i], outRight[i], mono, delayed, values)) ++unexplained;
    }
    EXPECT_EQ(unexplained, 0u);
}

} // namespace
} // namespace sorvanta::testing
