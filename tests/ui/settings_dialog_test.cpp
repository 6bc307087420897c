// The settings window's logic over a stand-in for its controls: what it
// shows when it opens, what reaches the record, and when the parent hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "ui/settings_dialog.h"

namespace sorvanta::ui {
namespace {

// Behaves like three trackbars (range 0 to 100 until set, positions clamped
// into the range) and four static labels.
class FakeView final : public SettingsView {
public:
    void SetRange(Slider slider, SliderRange range) override
    {
        ranges[slider] = range;
        SetPosition(slider, positions[slider]);
    }
    void SetPosition(Slider slider, int position) override
    {
        const SliderRange range = RangeOf(slider);
        positions[slider] = std::clamp(position, range.minimum, range.maximum);
    }
    int Position(Slider slider) const override { return positions.at(slider); }
    void SetText(Label label, const std::string& text) override { texts[label] = text; }
    void NotifyParent() override { ++notifications; }

    SliderRange RangeOf(Slider slider) const
    {
        const auto found = ranges.find(slider);
        return found != ranges.end() ? found->second : SliderRange{0, 100};
    }

    std::map<Slider, SliderRange> ranges;
    std::map<Slider, int> positions{{Slider::Dry, 0}, {Slider::ExVol, 0}, {Slider::Delay, 0}};
    std::map<Label, std::string> texts;
    int notifications = 0;
};

struct Record {
    std::atomic<double> dryOut;
    std::atomic<double> exVol;
    std::atomic<std::int32_t> delay;

    SettingsRecord Fields() { return {dryOut, exVol, delay}; }
};

// A dialog opened on a record holding (dry, exVol, delay).
struct OpenedDialog {
    OpenedDialog(double dry, double exVol, std::int32_t delay) : record{{dry}, {exVol}, {delay}}
    {
        dialog.OnInitDialog();
    }
    Record record;
    FakeView view;
    SettingsDialog dialog{record.Fields(), view};
};

struct OpeningCase {
    const char* name;
    double dry, exVol;
    std::int32_t delay;
    int dryShown, exVolShown, delayShown;
    const char *dryLabel, *delayLeft, *delayRight;
    double dryAfter;
    std::int32_t delayAfter;
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class Opening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(Opening, ShowsTheRecordAndStoresWithoutNotifying)
{
    const OpeningCase& c = GetParam();
    OpenedDialog opened(c.dry, c.exVol, c.delay);
    const FakeView& view = opened.view;

    EXPECT_EQ(view.Position(Slider::Dry), c.dryShown);
    EXPECT_EQ(view.Position(Slider::ExVol), c.exVolShown);
    EXPECT_EQ(view.Position(Slider::Delay), c.delayShown);
    EXPECT_EQ(view.texts.at(Label::Dry), c.dryLabel);
    EXPECT_EQ(view.texts.at(Label::ExVol), std::to_string(c.exVolShown) + " %");
    EXPECT_EQ(view.texts.at(Label::DelayLeft), c.delayLeft);
    EXPECT_EQ(view.texts.at(Label::DelayRight), c.delayRight);

    EXPECT_EQ(opened.record.dryOut, c.dryAfter);
    EXPECT_EQ(opened.record.exVol, c.exVolShown * 0.01);
    EXPECT_EQ(opened.record.delay, c.delayAfter);
    EXPECT_EQ(view.notifications, 0);
}

INSTANTIATE_TEST_SUITE_P(
    SettingsDialog, Opening,
    ::testing::Values(
        OpeningCase{"defaults", 100 * 0.01, 80 * 0.01, 6, 100, 80, 6, "100 %", "0 ms", "6 ms", 100 * 0.01, 6},
        OpeningCase{"no_delay", 1.0, 0.8, 0, 100, 80, 0, "100 %", "0 ms", "0 ms", 1.0, 0},
        OpeningCase{"delay_left", 1.0, 0.8, -120, 100, 80, -120, "100 %", "-120 ms", "0 ms", 1.0, -120},
        // Beyond a range the slider shows its end; the record keeps the
        // value until a slider is moved.
        OpeningCase{"delay_beyond_range", 1.0, 0.8, 400, 100, 80, 250, "100 %", "0 ms", "250 ms", 1.0, 400},
        OpeningCase{"delay_below_range", 1.0, 0.8, -400, 100, 80, -250, "100 %", "-250 ms", "0 ms", 1.0, -400},
        OpeningCase{"dry_beyond_range", 1.5, 0.8, 6, 100, 80, 6, "100 %", "0 ms", "6 ms", 1.5, 6},
        // 0.29 × 100.0 falls just below 29: the slider shows 28, and
        // opening stores 0.28.
        OpeningCase{"dry_29", 29 * 0.01, 0.8, 6, 28, 80, 6, "28 %", "0 ms", "6 ms", 28 * 0.01, 6},
        OpeningCase{"dry_58", 58 * 0.01, 0.8, 6, 57, 80, 6, "57 %", "0 ms", "6 ms", 57 * 0.01, 6},
        // The largest stored DryOut: its percentage does not fit 32 bits,
        // and saturates instead of wrapping to the bottom of the slider.
        OpeningCase{"dry_largest_stored", 4294967295.0 * 0.01, 0.8, 6, 100, 80, 6, "100 %", "0 ms", "6 ms",
                    2147483647 * 0.01, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsDialog, EveryPercentageButTwoSurvivesOpening)
{
    for (int percent = 0; percent <= 100; ++percent) {
        OpenedDialog opened(percent * 0.01, percent * 0.01, 0);
        const int expected = percent == 29 ? 28 : percent == 58 ? 57 : percent;
        EXPECT_EQ(opened.view.Position(Slider::Dry), expected) << percent;
        EXPECT_EQ(opened.view.Position(Slider::ExVol), expected) << percent;
        EXPECT_EQ(opened.record.dryOut, expected * 0.01) << percent;
    }
}

TEST(SettingsDialog, OnlyCompletedMovesStoreAndNotify)
{
    OpenedDialog opened(1.0, 0.8, 6);
    FakeView& view = opened.view;
    view.positions[Slider::Delay] = -30;
    view.positions[Slider::Dry] = 40;

    // Dragging, line, page and end steps: the labels follow, nothing else.
    for (const int code : {5, 0, 1, 2, 3, 6, 7}) {
        opened.dialog.OnHScroll(code);
        EXPECT_EQ(view.notifications, 0) << code;
        EXPECT_EQ(opened.record.delay, 6) << code;
        EXPECT_EQ(opened.record.dryOut, 1.0) << code;
    }
    EXPECT_EQ(view.texts.at(Label::Dry), "40 %");
    EXPECT_EQ(view.texts.at(Label::DelayLeft), "-30 ms");
    EXPECT_EQ(view.texts.at(Label::DelayRight), "0 ms");

    // A drag closed by both codes stores and notifies twice.
    opened.dialog.OnHScroll(kThumbPosition);
    EXPECT_EQ(view.notifications, 1);
    EXPECT_EQ(opened.record.delay, -30);
    EXPECT_EQ(opened.record.dryOut, 40 * 0.01);
    opened.record.delay = 99;
    opened.dialog.OnHScroll(kEndTrack);
    EXPECT_EQ(view.notifications, 2);
    EXPECT_EQ(opened.record.delay, -30);
}

TEST(SettingsDialog, MovingOneSliderStoresWhatAllThreeShow)
{
    OpenedDialog opened(1.5, 0.8, 400);
    ASSERT_EQ(opened.record.dryOut, 1.5);
    opened.view.positions[Slider::ExVol] = 10;
    opened.dialog.OnHScroll(kEndTrack);
    EXPECT_EQ(opened.record.dryOut, 1.0);
    EXPECT_EQ(opened.record.exVol, 10 * 0.01);
    EXPECT_EQ(opened.record.delay, 250);
    EXPECT_EQ(opened.view.notifications, 1);
}

} // namespace
} // namespace sorvanta::ui
