// A record's whole life, as a host lives it, gives back every byte it took:
// the heap holds exactly what it held before (natively under
// AddressSanitizer: nothing allocated is left unreachable).
#include <gtest/gtest.h>

#include <vector>

#include "plugin_under_test.h"
#include "scripted_source.h"
#include "support/heap_in_use.h"
#include "support/noise.h"

namespace sorvanta::testing {
namespace {

// Creation, copies, streams opened, reopened, closed and left open for
// Free, in stereo and mono.
void LiveOneLife(const std::vector<double>& left, const std::vector<double>& right)
{
    const PluginExports& plugin = Plugin();
    EffectSettings* settings = nullptr;
    ASSERT_EQ(plugin.Initialize(nullptr, nullptr, nullptr, &settings), 1);
    EffectSettings* copy = nullptr;
    ASSERT_EQ(plugin.CopySettings(&copy, settings), 1);

    ScriptedSource source(left, right);
    plugin.SetStreamCallBack(&ScriptedSource::Callback, &source, settings);
    const WAVEFORMATEX stereo = WaveFormat(44100);
    const WAVEFORMATEX mono = WaveFormat(48000, 1);
    ASSERT_EQ(plugin.OpenStream(settings, &stereo), 1);
    HostBlock block(9000);
    EXPECT_EQ(plugin.ProcessStream(&block.block, settings), 9000u);
    ASSERT_EQ(plugin.OpenStream(settings, &mono), 1); // reopened without closing
    HostBlock monoBlock(500, false);
    EXPECT_EQ(plugin.ProcessStream(&monoBlock.block, settings), 500u);
    EXPECT_EQ(plugin.CloseStream(settings), 1);
    ASSERT_EQ(plugin.OpenStream(copy, &stereo), 1);

    plugin.Free(settings);
    plugin.Free(copy); // with its stream still open
}

TEST(Lifecycle, GivesBackEveryByteItTook)
{
    const auto left = Noise(20000, 41);
    const auto right = Noise(20000, 42);
    // Once first, for whatever the runtime and the loaded library set up
    // on first use and keep.
    LiveOneLife(left, right);

    const HeapProbe probe;
    for (int life = 0; life < 3; ++life) LiveOneLife(left, right);
    EXPECT_EQ(probe.Leaks(), "");
}

} // namespace
} // namespace sorvanta::testing
