// A record's whole life, as a host lives it, gives back every byte it took
// (what the stores themselves keep aside): under Wine the runtime's heap
// holds exactly what it held before, and natively, under AddressSanitizer,
// nothing allocated is left unreachable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <commctrl.h>

#include "tests/plugin/parent_window.h"
#endif
#include "nodes/node_lifetime.h"
#include "nodes/value_accessors.h"
#include "tests/plugin/plugin_under_test.h"
#include "tests/plugin/scripted_source.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/noise.h"
#include "tests/support/scratch_space.h"

namespace sorvanta::testing {
namespace {

// The stores a life reads and writes presets in. They outlive the lives:
// the native stand-in registry keeps every key it was given until the
// process ends, so the lives write the same keys over and over.
struct Stores {
    ScratchDirectory directory;
    std::string ini = directory.File("presets.ini");
    ScratchRegistryKey registry;
};

// A preset tree as a host builds one, with a value the plug-in replaces
// and one it adds.
OwnedXmlNode HostPreset()
{
    OwnedXmlNode node = MakeXmlNode("Preset");
    EXPECT_TRUE(SetDwordValue(*node, "DryOut", 70));
    EXPECT_TRUE(SetDwordValue(*node, "Delay", static_cast<std::uint32_t>(-12)));
    return node;
}

// Creation from every store, copies, presets loaded and saved in every
// store, streams opened, reopened, closed and left open for Free, in
// stereo and mono, and on Windows a settings window.
void LiveOneLife(const Stores& stores, const std::vector<double>& left, const std::vector<double>& right)
{
    const PluginExports& plugin = Plugin();
    const char* ini = stores.ini.c_str();
    const SorvantaKey root = ScratchRegistryKey::Root();
    const char* subKey = stores.registry.Path();

    EffectSettings* settings = nullptr;
    ASSERT_EQ(plugin.Initialize(nullptr, nullptr, nullptr, &settings), 1);
    EXPECT_EQ(plugin.SavePreset(ini, "Preset", nullptr, settings), 1);
    EXPECT_EQ(plugin.SavePreset(nullptr, subKey, root, settings), 1);
    EffectSettings* fromIni = nullptr;
    EffectSettings* fromRegistry = nullptr;
    EffectSettings* fromNode = nullptr;
    ASSERT_EQ(plugin.Initialize(ini, "Preset", nullptr, &fromIni), 1);
    ASSERT_EQ(plugin.Initialize(nullptr, subKey, root, &fromRegistry), 1);
    {
        OwnedXmlNode preset = HostPreset();
        ASSERT_EQ(plugin.InitializeXml(preset.get(), &fromNode), 1);
        EXPECT_EQ(plugin.SavePresetXml(preset.get(), fromIni), 1);
    }
    EffectSettings* copy = nullptr;
    ASSERT_EQ(plugin.CopySettings(&copy, fromNode), 1);

    ScriptedSource source(left, right);
    plugin.SetStreamCallBack(&ScriptedSource::Callback, &source, settings);
    const WAVEFORMATEX stereo = host::WaveFormatFor(2, 44100);
    const WAVEFORMATEX mono = host::WaveFormatFor(1, 48000);
    ASSERT_EQ(plugin.OpenStream(settings, &stereo), 1);
    HostBlock block(9000);
    EXPECT_EQ(plugin.ProcessStream(&block.block, settings), 9000u);
    EXPECT_EQ(plugin.LoadPreset(ini, "Preset", nullptr, settings), 1);
    EXPECT_EQ(plugin.LoadPreset(nullptr, subKey, root, settings), 1);
    EXPECT_EQ(plugin.LoadPreset(ini, "Missing", nullptr, settings), 1);
    ASSERT_EQ(plugin.OpenStream(settings, &mono), 1); // reopened without closing
    HostBlock monoBlock(500, false);
    EXPECT_EQ(plugin.ProcessStream(&monoBlock.block, settings), 500u);
    EXPECT_EQ(plugin.CloseStream(settings), 1);
    ASSERT_EQ(plugin.OpenStream(copy, &stereo), 1);
#if defined(_WIN32)
    {
        // A settings window on the streaming record, moved once and
        // destroyed with its parent; the dialog object goes with it.
        ParentWindow parent;
        const HWND window = plugin.CreateSettingsWindow(parent.get(), settings);
        EXPECT_NE(window, nullptr);
        const HWND drySlider = GetDlgItem(window, 8001);
        SendMessageA(drySlider, TBM_SETPOS, TRUE, 40);
        SendMessageA(window, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(drySlider));
        Pump(parent.get());
    }
    Pump(nullptr);
#endif

    for (EffectSettings* record : {settings, fromIni, fromRegistry, fromNode}) plugin.Free(record);
    plugin.Free(copy); // with its stream still open
}

TEST(Lifecycle, GivesBackEveryByteItTook)
{
    const auto left = Noise(20000, 41);
    const auto right = Noise(20000, 42);
    const Stores stores;
    // Once first, for whatever the runtime and the loaded library set up
    // on first use and keep, and for the stores' first keys.
    LiveOneLife(stores, left, right);

    const HeapProbe probe;
    for (int life = 0; life < 3; ++life) LiveOneLife(stores, left, right);
    if (!HeapProbe::Available()) GTEST_SKIP() << "no leak check in this build; the AddressSanitizer build has one";
    EXPECT_EQ(probe.Leaks(), "");
}

} // namespace
} // namespace sorvanta::testing
