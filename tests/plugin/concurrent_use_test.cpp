// A record in use from several threads at once, as a host drives it: one
// thread streams through ProcessStream without pause while another moves
// the settings window's sliders, loads presets, or both at once. Nothing
// may race, and every output sample must be the mix of whole control
// values, each one a value that some writer stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "plugin/effect_settings.h"
#include "host/stream/wave_format.h"
#include "tests/support/noise.h"
#include "tests/support/scratch_space.h"
#include "tests/support/whole_readings.h"
#include "ui/settings_dialog.h"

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

// Three trackbars as the window's controls behave: positions clamped into
// their ranges. Only the window's thread touches them.
class Sliders final : public ui::SettingsView {
public:
    void SetRange(ui::Slider slider, ui::SliderRange range) override { ranges_[Index(slider)] = range; }
    void SetPosition(ui::Slider slider, int position) override
    {
        const ui::SliderRange range = ranges_[Index(slider)];
        positions_[Index(slider)] = std::clamp(position, range.minimum, range.maximum);
    }
    int Position(ui::Slider slider) const override { return positions_[Index(slider)]; }
    void SetText(ui::Label, const std::string&) override {}
    void NotifyParent() override {}

private:
    static std::size_t Index(ui::Slider slider) { return static_cast<std::size_t>(slider); }
    std::array<ui::SliderRange, 3> ranges_{{{0, 100}, {0, 100}, {0, 100}}};
    std::array<int, 3> positions_{};
};

// The settings window's logic on this thread: it opens on the record, then
// one slider at a time moves and is let go, and the window stores the
// positions into the record as it does for a user.
void MoveSliders(EffectSettings& settings, const std::vector<std::uint32_t>& dryPercent,
                 const std::vector<std::uint32_t>& exPercent, const std::vector<std::int32_t>& delayMs,
                 const std::atomic<bool>& stop)
{
    Sliders sliders;
    ui::SettingsDialog dialog(ui::SettingsRecord{settings.DryOut, settings.ExVol, settings.Delay}, sliders);
    dialog.OnInitDialog();
    for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
        const std::size_t k = n / 3;
        switch (n % 3) {
        case 0: sliders.SetPosition(ui::Slider::Dry, static_cast<int>(dryPercent[k % dryPercent.size()])); break;
        case 1: sliders.SetPosition(ui::Slider::ExVol, static_cast<int>(exPercent[k % exPercent.size()])); break;
        default: sliders.SetPosition(ui::Slider::Delay, delayMs[k % delayMs.size()]); break;
        }
        dialog.OnHScroll(ui::kEndTrack);
    }
}

// The window stores back what it shows when it opens: a factor read as a
// whole percentage (truncated) and turned into a factor again.
ControlValues WithWhatTheWindowStoresOnOpening(ControlValues values)
{
    for (std::vector<double>* factors : {&values.dryOut, &values.exVol}) {
        const std::size_t count = factors->size();
        for (std::size_t i = 0; i < count; ++i) {
            factors->push_back(ui::FactorFromPosition(ui::PositionFromFactor((*factors)[i])));
        }
    }
    return values;
}

// Streams the whole of `input` through `settings` while `writer` runs on
// another thread, and counts the output samples that no combination of
// whole values in `values` explains.
template <typename Writer>
std::size_t UnexplainedWhileWriting(EffectSettings* settings, const ControlValues& values, Writer&& writer)
{
    const WAVEFORMATEX format = host::WaveFormatFor(2, kRate);
    EXPECT_EQ(OpenStream(settings, &format), 1);
    Recording input{Noise(300000, 31), Noise(300000, 32)};
    SetStreamCallBack(&Recording::Callback, &input, settings);

    std::atomic<bool> stop{false};
    std::thread writing([&] { writer(stop); });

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
    writing.join();
    CloseStream(settings);

    EXPECT_EQ(outLeft.size(), input.left.size());
    std::size_t unexplained = 0;
    for (std::size_t i = 0; i < outLeft.size(); ++i) {
        const double mono = (input.right[i] + input.left[i]) * 0.5;
        const double delayed =
            i < kDelaySamples ? 0.0 : (input.right[i - kDelaySamples] + input.left[i - kDelaySamples]) * 0.5;
        if (!MixedFromWholeReadings(outLeft[i], outRight[i], mono, delayed, values)) ++unexplained;
    }
    return unexplained;
}

ControlValues ValuesOf(const std::vector<std::uint32_t>& dryPercent, const std::vector<std::uint32_t>& exPercent,
                       const std::vector<std::int32_t>& delayMs)
{
    ControlValues values;
    for (const std::uint32_t p : dryPercent) values.dryOut.push_back(FactorFromStored(p));
    for (const std::uint32_t p : exPercent) values.exVol.push_back(FactorFromStored(p));
    values.delay = delayMs;
    return values;
}

TEST(ConcurrentUse, StreamingWhileTheWindowWritesSeesOnlyWholeValues)
{
    // Slider positions: percent, percent and milliseconds (both signs, so
    // the delayed channel keeps changing sides; never 0, so every sample
    // feeds the line).
    const std::vector<std::uint32_t> dryPercent{100, 37, 250};
    const std::vector<std::uint32_t> exPercent{80, 15, 100};
    const std::vector<std::int32_t> delayMs{kOpeningDelayMs, -9, 40};

    EffectSettings* settings = nullptr;
    ASSERT_EQ(Initialize(nullptr, nullptr, nullptr, &settings), 1);
    const std::size_t unexplained =
        UnexplainedWhileWriting(settings, WithWhatTheWindowStoresOnOpening(ValuesOf(dryPercent, exPercent, delayMs)),
                                [&](const std::atomic<bool>& stop) {
            MoveSliders(*settings, dryPercent, exPercent, delayMs, stop);
        });
    Free(settings);
    EXPECT_EQ(unexplained, 0u);
}

TEST(ConcurrentUse, StreamingWhilePresetsLoadSeesOnlyWholeValues)
{
    // Two registry presets, the first equal to the creation defaults the
    // stream starts from; loading alternates between them.
    ScratchRegistryKey key;
    const std::string presets[] = {key.Below("A"), key.Below("B")};
    const ParameterSet stored[] = {kCreationDefaults, {37, 15, static_cast<std::uint32_t>(-9), 90}};
    for (int i = 0; i < 2; ++i) {
        auto record = SettingsFromParameters(stored[i]);
        ASSERT_EQ(SavePreset(nullptr, presets[i].c_str(), SORVANTA_KEY_CURRENT_USER, record.get()), 1);
    }

    EffectSettings* settings = nullptr;
    ASSERT_EQ(Initialize(nullptr, nullptr, nullptr, &settings), 1);
    const std::size_t unexplained =
        UnexplainedWhileWriting(settings, ValuesOf({100, 37}, {80, 15}, {kOpeningDelayMs, -9}),
                                [&](const std::atomic<bool>& stop) {
                                    for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                                        LoadPreset(nullptr, presets[n % 2].c_str(), SORVANTA_KEY_CURRENT_USER,
                                                   settings);
                                    }
                                });
    Free(settings);
    EXPECT_EQ(unexplained, 0u);
}

TEST(ConcurrentUse, StreamingWhileTheWindowAndPresetLoadsWriteSeesOnlyWholeValues)
{
    const std::vector<std::uint32_t> dryPercent{100, 37, 250};
    const std::vector<std::uint32_t> exPercent{80, 15, 100};
    const std::vector<std::int32_t> delayMs{kOpeningDelayMs, -9, 40};
    // The presets hold every parameter, so no load default comes in.
    ScratchRegistryKey key;
    const std::string presets[] = {key.Below("Near"), key.Below("Far")};
    const ParameterSet stored[] = {{55, 5, static_cast<std::uint32_t>(-3), 90}, {120, 95, 250, 10}};
    for (int i = 0; i < 2; ++i) {
        auto record = SettingsFromParameters(stored[i]);
        ASSERT_EQ(SavePreset(nullptr, presets[i].c_str(), SORVANTA_KEY_CURRENT_USER, record.get()), 1);
    }

    EffectSettings* settings = nullptr;
    ASSERT_EQ(Initialize(nullptr, nullptr, nullptr, &settings), 1);
    const ControlValues values = WithWhatTheWindowStoresOnOpening(
        ValuesOf({100, 37, 250, 55, 120}, {80, 15, 100, 5, 95}, {kOpeningDelayMs, -9, 40, -3, 250}));
    const std::size_t unexplained = UnexplainedWhileWriting(settings, values, [&](const std::atomic<bool>& stop) {
        // The window on a thread of its own, the host's preset loads on this one.
        std::thread window(MoveSliders, std::ref(*settings), std::cref(dryPercent), std::cref(exPercent),
                           std::cref(delayMs), std::cref(stop));
        for (std::size_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
            LoadPreset(nullptr, presets[n % 2].c_str(), SORVANTA_KEY_CURRENT_USER, settings);
        }
        window.join();
    });
    Free(settings);
    EXPECT_EQ(unexplained, 0u);
}

} // namespace
} // namespace sorvanta::testing
