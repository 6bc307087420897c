#include "plugin_under_test.h"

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
        const auto bind = [&](auto& function, const char* name) {
            function = library->Function<std::remove_reference_t<decltype(function)>>(name);
            if (function == nullptr) problem += std::string(" missing export ") + name + ";";
        };
        bind(exports.PlugInInfo, "PlugInInfo");
        bind(exports.Initialize, "Initialize");
        bind(exports.InitializeXml, "InitializeXml");
        bind(exports.LoadPreset, "LoadPreset");
        bind(exports.SavePreset, "SavePreset");
        bind(exports.SavePresetXml, "SavePresetXml");
        bind(exports.CopySettings, "CopySettings");
        bind(exports.Free, "Free");
        bind(exports.SetStreamCallBack, "SetStreamCallBack");
        bind(exports.OpenStream, "OpenStream");
        bind(exports.CloseStream, "CloseStream");
        bind(exports.ProcessStream, "ProcessStream");
        bind(exports.CreateSettingsWindow, "CreateSettingsWindow");
    }
};

} // namespace

const PluginExports& Plugin()
{
    static const LoadedPlugin loaded;
    if (!loaded.problem.empty()) {
        ADD_FAILURE() << "plug-in not usable: " << loaded.problem;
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
    Plugin().CloseStream(settings_);
    Plugin().Free(settings_);
}

int Effect::Open(std::uint32_t rate, std::uint16_t channels)
{
    const WAVEFORMATEX format = host::WaveFormatFor(channels, rate);
    return Plugin().OpenStream(settings_, &format);
}

} // namespace sorvanta::testing
