// The DLL's settings window under a parent of the test's own, driven by
// scroll messages and by keyboard input, watched through the record and
// the parent's message queue.
//
// Most records are made here from the plug-in's own record type, so the
// test reads the window's writes exactly; the window in the DLL reaches
// them only through CreateSettingsWindow. One test goes through the exports
// alone, as a host does.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "plugin/effect_settings.h"
#include "plugin/parameters.h"
#include "tests/plugin/parent_window.h"
#include "tests/plugin/plugin_under_test.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/scratch_space.h"

namespace sorvanta::testing {
namespace {

// Opens the DLL's window on a record, moves a slider, and then checks the labels, the record and
// the notifications posted to the parent. OpenWindow creates the parent, then the dialog, and then
// empties the parent's queue, so a later Pump returns what the test's own action caused. Most
// tests place a slider with TBM_SETPOS, which tells the dialog nothing, and then send the scroll
// message themselves. The window writes through the record pointer it was given, so the record has
// to outlive the window.
constexpr int kDelaySlider = 8000;
constexpr int kDrySlider = 8001;
constexpr int kExVolSlider = 8002;
constexpr int kDelayRightLabel = 8003;
constexpr int kExVolLabel = 8004;
constexpr int kDryLabel = 8005;
constexpr int kDelayLeftLabel = 8006;
// The wParam a notification must carry. The window it comes from is told by lParam, which holds
// the dialog's handle.
constexpr WPARAM kSettingsChanged = 0x04000000;

// Takes percent and milliseconds and fixes the fading at 90. The record holds fractions, so 80
// becomes 80 * 0.01. A negative delay travels as its unsigned bit pattern: -10 goes in as
// 4294967286 and is read back from Delay as -10.
std::unique_ptr<EffectSettings> Record(std::uint32_t dry, std::uint32_t exVol, std::uint32_t delay)
{
    return SettingsFromParameters(ParameterSet{dry, exVol, delay, 90});
}

// The buffer starts empty, so a missing control reads as "". A text longer than 63 characters
// would be cut.
std::string Text(HWND dialog, int id)
{
    char text[64] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// A missing slider also answers 0, so an expected position of 0 doesn't prove by itself that the
// control is there.
int Position(HWND dialog, int slider) { return static_cast<int>(SendDlgItemMessageA(dialog, slider, TBM_GETPOS, 0, 0)); }

// A settings window on `record` under its own parent.
struct OpenWindow {
    // Members are initialised in the order of their declaration, not of this list: the dialog
    // needs a finished parent, and the queue can be read only after the dialog has opened. Keep
    // the three fields in this order.
    explicit OpenWindow(EffectSettings* record, bool visible = false)
        : parent(visible), dialog(Plugin().CreateSettingsWindow(parent.get(), record)),
          openingNotifications(Pump(parent.get()))
    {
    }
    ParentWindow parent;
    // A plain handle that this struct doesn't destroy. It is null if the window could not be made,
    // so tests check it before use.
    HWND dialog;
    // What was posted while the dialog opened, kept apart from what later actions post.
    std::vector<Notification> openingNotifications;
};

TEST(SettingsWindow, OpensHiddenWithTheControlsOfTheTemplate)
{
    const auto record = Record(100, 80, 6);
    OpenWindow open(record.get());
    ASSERT_NE(open.dialog, nullptr);
    EXPECT_EQ(GetParent(open.dialog), open.parent.get());
    EXPECT_FALSE(IsWindowVisible(open.dialog));
    // GetParent also returns the owner of a popup, so the style bit is what shows a true child
    // window.
    EXPECT_EQ(GetWindowLongA(open.dialog, GWL_STYLE) & WS_CHILD, WS_CHILD);

    struct SliderRow {
        int id;
        int minimum, maximum;
    };
    for (const SliderRow& slider : {SliderRow{kDrySlider, 0, 100}, SliderRow{kExVolSlider, 0, 100},
                                    SliderRow{kDelaySlider, -250, 250}}) {
        const HWND control = GetDlgItem(open.dialog, slider.id);
        char windowClass[64] = "";
        GetClassNameA(control, windowClass, sizeof windowClass);
        // Window class names are matched without regard to case. If the control is missing the
        // buffer stays empty and this line fails.
        EXPECT_STRCASEEQ(windowClass, "msctls_trackbar32") << slider.id;
        EXPECT_EQ(SendMessageA(control, TBM_GETRANGEMIN, 0, 0), slider.minimum) << slider.id;
        EXPECT_EQ(SendMessageA(control, TBM_GETRANGEMAX, 0, 0), slider.maximum) << slider.id;
    }
    DestroyWindow(open.dialog);
}

// The first two numbers go into the record. The "Shown" values and the labels are what the dialog
// displays, and the "After" values are what the record holds once it has opened; these can differ.
struct OpeningCase {
    const char* name;
    std::uint32_t dry;
    std::int32_t delay;
    int dryShown, delayShown;
    const char *dryLabel, *delayLeft, *delayRight;
    double dryAfter;
    std::int32_t delayAfter;
};

// Makes the test framework print the case by its name instead of its raw bytes. It is found
// through the namespace of OpeningCase and has to stay in it.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class Opening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(Opening, ShowsTheRecordAndPostsNothing)
{
    const OpeningCase& c = GetParam();
    const auto record = Record(c.dry, 80, static_cast<std::uint32_t>(c.delay));
    OpenWindow open(record.get());
    ASSERT_NE(open.dialog, nullptr);

    EXPECT_EQ(Position(open.dialog, kDrySlider), c.dryShown);
    EXPECT_EQ(Position(open.dialog, kExVolSlider), 80);
    EXPECT_EQ(Position(open.dialog, kDelaySlider), c.delayShown);
    EXPECT_EQ(Text(open.dialog, kDryLabel), c.dryLabel);
    EXPECT_EQ(Text(open.dialog, kExVolLabel), "80 %");
    EXPECT_EQ(Text(open.dialog, kDelayLeftLabel), c.delayLeft);
    EXPECT_EQ(Text(open.dialog, kDelayRightLabel), c.delayRight);

    // Exact comparison of doubles works because both sides come from the same product, a whole
    // percent times 0.01.
    EXPECT_EQ(record->DryOut, c.dryAfter);
    EXPECT_EQ(record->ExVol, 80 * 0.01);
    EXPECT_EQ(record->Delay, c.delayAfter);
    // No slider shows the fading, so it must come through the opening unchanged.
    EXPECT_EQ(record->FacFading, 90 * 0.01);
    EXPECT_TRUE(open.openingNotifications.empty());
    DestroyWindow(open.dialog);
}

// Values beyond a slider's range are clipped on screen only: a delay of 400 shows 250 but stays
// 400, and a dry value of 150 shows 100 but stays 1.5. In "dry_29", 0.29 * 100 is a double just
// under 29; the case expects 28 on the slider and the label, and 28 * 0.01 written to the record.
// A negative delay appears on the left label with its sign, and the right one reads "0 ms".
INSTANTIATE_TEST_SUITE_P(
    SettingsWindow, Opening,
    ::testing::Values(OpeningCase{"defaults", 100, 6, 100, 6, "100 %", "0 ms", "6 ms", 1.0, 6},
                      OpeningCase{"no_delay", 100, 0, 100, 0, "100 %", "0 ms", "0 ms", 1.0, 0},
                      OpeningCase{"delay_left", 100, -120, 100, -120, "100 %", "-120 ms", "0 ms", 1.0, -120},
                      OpeningCase{"delay_beyond_range", 100, 400, 100, 250, "100 %", "0 ms", "250 ms", 1.0, 400},
                      OpeningCase{"dry_29", 29, 6, 28, 6, "28 %", "0 ms", "6 ms", 28 * 0.01, 6},
                      OpeningCase{"dry_beyond_range", 150, 6, 100, 6, "100 %", "0 ms", "6 ms", 1.5, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// What a scroll message from the delay slider, already moved to -30, does.
TEST(SettingsWindow, StoresAndNotifiesOnlyWhenAMoveIsComplete)
{
    // Dry starts beyond its slider's range, so a write from the slider can be seen: 1.5 turns into
    // 1.0.
    const auto record = Record(150, 80, 6);
    OpenWindow open(record.get());
    ASSERT_NE(open.dialog, nullptr);
    const HWND slider = GetDlgItem(open.dialog, kDelaySlider);
    SendMessageA(slider, TBM_SETPOS, TRUE, -30);
    // The position half of wParam is 0 although the slider stands at -30. The results below are
    // -30, so the window has to ask the slider and not the message.
    const auto scroll = [&](int code) {
        SendMessageA(open.dialog, WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(slider));
        return Pump(open.parent.get());
    };

    // While the thumb is being dragged only the labels follow; the record and the parent's queue
    // stay as they were.
    EXPECT_TRUE(scroll(TB_THUMBTRACK).empty());
    EXPECT_EQ(Text(open.dialog, kDelayLeftLabel), "-30 ms");
    EXPECT_EQ(Text(open.dialog, kDelayRightLabel), "0 ms");
    EXPECT_EQ(record->Delay, 6);
    EXPECT_EQ(record->DryOut, 1.5);

    for (const int code : {TB_THUMBPOSITION, TB_ENDTRACK}) {
        // Puts back a value no slider shows. Otherwise the -30 left by the first code would hide a
        // missing write for the second.
        record->Delay = 99;
        const std::vector<Notification> posted = scroll(code);
        ASSERT_EQ(posted.size(), 1u) << code;
        EXPECT_EQ(posted[0].wParam, kSettingsChanged);
        EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(open.dialog));
        EXPECT_EQ(record->Delay, -30) << code;
        // Moving the delay also stores what the other sliders show.
        EXPECT_EQ(record->DryOut, 1.0) << code;
        EXPECT_EQ(record->ExVol, 80 * 0.01) << code;
        EXPECT_EQ(record->FacFading, 90 * 0.01) << code;
    }
    DestroyWindow(open.dialog);
}

// Wine's own trackbar turns the keys into scroll codes: a line step while
// the key is down, TB_ENDTRACK when it comes up.
TEST(SettingsWindow, FollowsTheKeyboardOnAFocusedSlider)
{
    const auto record = Record(100, 80, 6);
    // Made visible because the keys below have to reach a focused control in the foreground
    // window.
    OpenWindow open(record.get(), true);
    ASSERT_NE(open.dialog, nullptr);
    ShowWindow(open.dialog, SW_SHOW);
    SetForegroundWindow(open.parent.get());
    SetFocus(GetDlgItem(open.dialog, kExVolSlider));
    Pump(open.parent.get());
    // Stops here if the focus was refused, since the keys would then go to some other window.
    ASSERT_EQ(GetFocus(), GetDlgItem(open.dialog, kExVolSlider));

    // Zeroed first, so the first entry has no flags and is a key press; only the second is marked
    // as a release.
    INPUT keys[2]{};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_RIGHT;
    }
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
    std::vector<Notification> posted;
    // Injected input arrives through the system's queue and not at once. The loop tries up to 50
    // times with 20 ms between, about one second, and stops at the first notification.
    for (int wait = 0; wait < 50 && posted.empty(); ++wait) {
        posted = Pump(open.parent.get());
        if (posted.empty()) Sleep(20);
    }
    // One press with its release moves the slider one step, from 80 to 81, and gives one
    // notification.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(open.dialog));
    EXPECT_EQ(Position(open.dialog, kExVolSlider), 81);
    EXPECT_EQ(Text(open.dialog, kExVolLabel), "81 %");
    EXPECT_EQ(record->ExVol, 81 * 0.01);
    DestroyWindow(open.dialog);
}

// Both windows are open at once, and only the first is moved. State shared between windows would
// show up as a change in the second record, label or queue.
TEST(SettingsWindow, TwoWindowsOnTwoRecordsStayApart)
{
    const auto first = Record(100, 80, 6);
    const auto second = Record(50, 20, -10);
    OpenWindow one(first.get());
    OpenWindow other(second.get());
    ASSERT_NE(one.dialog, nullptr);
    ASSERT_NE(other.dialog, nullptr);

    const HWND slider = GetDlgItem(one.dialog, kDrySlider);
    SendMessageA(slider, TBM_SETPOS, TRUE, 10);
    SendMessageA(one.dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));

    const std::vector<Notification> toOne = Pump(one.parent.get());
    ASSERT_EQ(toOne.size(), 1u);
    EXPECT_EQ(toOne[0].lParam, reinterpret_cast<LPARAM>(one.dialog));
    // The second parent must hear nothing, even though its window has the same control ids.
    EXPECT_TRUE(Pump(other.parent.get()).empty());
    EXPECT_EQ(first->DryOut, 10 * 0.01);
    EXPECT_EQ(second->DryOut, 50 * 0.01);
    EXPECT_EQ(second->Delay, -10);
    EXPECT_EQ(Text(one.dialog, kDryLabel), "10 %");
    EXPECT_EQ(Text(other.dialog, kDryLabel), "50 %");
    DestroyWindow(one.dialog);
    DestroyWindow(other.dialog);
}

// Uses a record the DLL made itself, and reads the result from a saved file instead of from the
// record's fields.
TEST(SettingsWindow, AHostFindsTheWritesInASavedPreset)
{
    Effect effect;
    OpenWindow open(effect.get());
    ASSERT_NE(open.dialog, nullptr);
    const HWND slider = GetDlgItem(open.dialog, kDrySlider);
    SendMessageA(slider, TBM_SETPOS, TRUE, 10);
    SendMessageA(open.dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 10), reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(Pump(open.parent.get()).size(), 1u);

    ScratchDirectory directory;
    const std::string saved = directory.File("saved.ini");
    ASSERT_EQ(Plugin().SavePreset(saved.c_str(), "Preset", nullptr, effect.get()), 1);
    // The slider's 10 is stored as a fraction and saved as a percent again. The other three lines
    // keep their defaults, which shows that the scroll wrote back the same values for them.
    EXPECT_EQ(ReadFile(saved), "[Preset]\r\nDryOut=10\r\nExVol=80\r\nDelay=6\r\nFacFading=90\r\n");
}

TEST(SettingsWindow, GoesWithItsParentAndNeedsOne)
{
    const auto record = Record(100, 80, 6);
    HWND dialog = nullptr;
    HWND goneParent = nullptr;
    {
        OpenWindow open(record.get());
        dialog = open.dialog;
        goneParent = open.parent.get();
        // Must hold inside the block; otherwise the check after it would pass for a window that
        // was never there.
        ASSERT_TRUE(IsWindow(dialog));
    }
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Plugin().CreateSettingsWindow(nullptr, record.get()), nullptr);
    // This handle isn't null but no longer names a window, so creation has to fail in another way
    // than on the line above.
    EXPECT_EQ(Plugin().CreateSettingsWindow(goneParent, record.get()), nullptr);
    EXPECT_EQ(record->DryOut, 1.0);
}

// A window's object goes with its window, and a window that cannot be made
// leaves nothing behind.
TEST(SettingsWindow, GivesBackItsMemoryWhicheverWayItEnds)
{
    // Made once, outside the measured lives, so its own memory doesn't count as a leak.
    const auto record = Record(100, 80, 6);
    const auto liveOneLife = [&] {
        {
            OpenWindow closedByItsParent(record.get());
            const HWND slider = GetDlgItem(closedByItsParent.dialog, kDelaySlider);
            SendMessageA(closedByItsParent.dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                         reinterpret_cast<LPARAM>(slider));
            // Takes the notification out of the queue before the parent goes.
            Pump(closedByItsParent.parent.get());
        }
        OpenWindow destroyedItself(record.get());
        DestroyWindow(destroyedItself.dialog);
        // Creates a window only to destroy it, which leaves a handle that names no window.
        const HWND goneParent = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        DestroyWindow(goneParent);
        EXPECT_EQ(Plugin().CreateSettingsWindow(goneParent, record.get()), nullptr);
        EXPECT_EQ(Plugin().CreateSettingsWindow(nullptr, record.get()), nullptr);
        Pump(destroyedItself.parent.get());
    };
    // Once first, for what the runtime and the window system set up on
    // first use and keep.
    liveOneLife();
    // Starts after the first life, so what is set up once and kept is already on the heap.
    const HeapProbe probe;
    // Three rounds of every ending: closed by the parent, destroyed directly, and refused for a
    // dead or a null parent.
    for (int life = 0; life < 3; ++life) liveOneLife();
    EXPECT_EQ(probe.Leaks(), "");
}

} // namespace
} // namespace sorvanta::testing
