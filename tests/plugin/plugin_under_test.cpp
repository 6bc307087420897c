/*
 * Loads the plug-in on first use and hands its bound exports to the tests, with Effect tying one
 * record's life to a scope. A load problem is kept as text and reported by Plugin(), which then
 * ends the program.
 */
#include "tests/plugin/plugin_under_test.h"

#include <cstdlib>

namespace sorvanta::testing {
namespace {

struct LoadedPlugin {
    std::unique_ptr<platform::DynamicLibrary> library;
    PluginExports exports{};
    std::string problem;

    LoadedPlugin()
    {
        const std::string path = platform::DefaultPluginPath();
        library = platform::DynamicLibrary::Open(path, &problem);
        if (!library) {
            problem = path + ": " + problem;
            return;
        }
        // Names of all missing exports are gathered, so one run reports the whole list.
        for (const char* name : platform::BindPluginExports(*library, exports)) {
            problem += std::string(" missing export ") + name + ";";
        }
    }
};

} // namespace

const PluginExports& Plugin()
{
    static const LoadedPlugin loaded;
    if (!loaded.problem.empty()) {
        ADD_FAILURE() << "plug-in not usable: " << loaded.problem;
        // Returning would let the caller call through pointers that were never bound.
        std::abort();
    }
    return loaded.exports;
}

Effect::Effect()
{
    EXPECT_EQ(Plugin().Initialize(nullptr, nullptr, nullptr, &settings_), 1);
    EXPECT_NE(settings_, nullptr);
}

Effect::~Effect()
{
    // The stream has to be closed while the record still exists.
    Plugin().CloseStream(settings_);
    Plugin().Free(settings_);
}

int Effect::Open(std::uint32_t rate, std::uint16_t channels)
{
    const WAVEFORMATEX format = host::WaveFormatFor(channels, rate);
    return Plugin().OpenStream(settings_, &format);
}

} // namespace sorvanta::testing
