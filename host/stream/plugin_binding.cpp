#include "host/stream/plugin_binding.h"

#include "host/host_error.h"
#include "host/stream/wave_format.h"

namespace sorvanta::host {
namespace {

template <typename Function>
void Bind(const platform::DynamicLibrary& library, const std::string& path, const char* name, Function& slot)
{
    slot = library.Function<Function>(name);
    if (slot == nullptr) throw HostError(path, std::string("not a usable plug-in: it has no export '") + name + "'");
}

// The loader's reason usually starts with the path itself, which the
// message names already.
std::string LoadFailure(const std::string& path, std::string reason)
{
    for (const std::string& prefix : {path + ": ", "./" + path + ": "}) {
        if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    }
    return "cannot load plug-in: " + reason;
}

template <typename Function>
Function Required(const Plugin& plugin, Function function, const char* name)
{
    if (function == nullptr) {
        throw HostError(plugin.Path(), std::string("this plug-in cannot keep presets: it has no export '") + name + "'");
    }
    return function;
}

} // namespace

std::string PluginPath(const std::optional<std::string>& requested)
{
    return requested ? *requested : platform::DefaultPluginPath();
}

Plugin::Plugin(const std::string& path) : path_(path)
{
    std::string reason;
    library_ = platform::DynamicLibrary::Open(path, &reason);
    if (!library_) throw HostError(path, LoadFailure(path, reason));
    Bind(*library_, path, "PlugInInfo", exports_.plugInInfo);
    Bind(*library_, path, "Initialize", exports_.initialize);
    Bind(*library_, path, "Free", exports_.free);
    Bind(*library_, path, "SetStreamCallBack", exports_.setStreamCallBack);
    Bind(*library_, path, "OpenStream", exports_.openStream);
    Bind(*library_, path, "CloseStream", exports_.closeStream);
    Bind(*library_, path, "ProcessStream", exports_.processStream);
    exports_.initializeXml = library_->Function<decltype(exports_.initializeXml)>("InitializeXml");
    exports_.savePreset = library_->Function<decltype(exports_.savePreset)>("SavePreset");
    exports_.savePresetXml = library_->Function<decltype(exports_.savePresetXml)>("SavePresetXml");
}

PluginDescription Describe(const Plugin& plugin)
{
    PlugInInfoRecord record{};
    record.size = sizeof(PlugInInfoRecord);
    if (plugin.Exports().plugInInfo(&record) == 0) {
        throw HostError(plugin.Path(), "the plug-in gave no description (PlugInInfo failed)");
    }
    PluginDescription description;
    description.name = record.name != nullptr ? record.name : "";
    description.maker = record.maker != nullptr ? record.maker : "";
    description.version = record.version;
    return description;
}

std::unique_ptr<Effect> Effect::Adopt(const Plugin& plugin, int result, EffectSettings* record)
{
    if (result == 0 || record == nullptr) {
        throw HostError(plugin.Path(), "the plug-in could not create an effect (out of memory)");
    }
    return std::unique_ptr<Effect>(new Effect(plugin, record));
}

std::unique_ptr<Effect> Effect::FromDefaults(const Plugin& plugin)
{
    EffectSettings* record = nullptr;
    const int result = plugin.Exports().initialize(nullptr, nullptr, nullptr, &record);
    return Adopt(plugin, result, record);
}

std::unique_ptr<Effect> Effect::FromIni(const Plugin& plugin, const std::string& path, const std::string& section)
{
    EffectSettings* record = nullptr;
    const int result = plugin.Exports().initialize(path.c_str(), section.c_str(), nullptr, &record);
    return Adopt(plugin, result, record);
}

std::unique_ptr<Effect> Effect::FromTree(const Plugin& plugin, XmlNode& preset)
{
    const auto initializeXml = Required(plugin, plugin.Exports().initializeXml, "InitializeXml");
    EffectSettings* record = nullptr;
    const int result = initializeXml(&preset, &record);
    return Adopt(plugin, result, record);
}

void Effect::SaveToIni(const std::string& path, const std::string& section) const
{
    const auto savePreset = Required(plugin_, plugin_.Exports().savePreset, "SavePreset");
    if (savePreset(path.c_str(), section.c_str(), nullptr, record_) == 0) {
        throw HostError(plugin_.Path(), "the plug-in could not save the preset (out of memory)");
    }
}

void Effect::SaveToTree(XmlNode& preset) const
{
    const auto savePresetXml = Required(plugin_, plugin_.Exports().savePresetXml, "SavePresetXml");
    if (savePresetXml(&preset, record_) == 0) {
        throw HostError(plugin_.Path(), "the plug-in could not save the preset (out of memory)");
    }
}

Effect::~Effect()
{
    // Free does not close a stream: closing is the host's job.
    if (streamOpen_) plugin_.Exports().closeStream(record_);
    plugin_.Exports().free(record_);
}

void Effect::OpenStream(int channels, int sampleRate, StreamCallback callback, void* callbackData)
{
    const auto& exports = plugin_.Exports();
    exports.setStreamCallBack(callback, callbackData, record_);
    const WAVEFORMATEX format = WaveFormatFor(channels, sampleRate);
    // The plug-in reports a failed OpenStream with the stream closed.
    if (exports.openStream(record_, &format) == 0) {
        // The delay line is the one allocation that the parameters size.
        throw HostError(origin_, "the plug-in could not open a stream at " + std::to_string(sampleRate) +
                                     " Hz: out of memory for the delay line that Delay asks for");
    }
    streamOpen_ = true;
}

std::uint32_t Effect::Process(SampleBlock& block) { return plugin_.Exports().processStream(&block, record_); }

void Effect::CloseStream()
{
    if (!streamOpen_) return;
    plugin_.Exports().closeStream(record_);
    streamOpen_ = false;
}

} // namespace sorvanta::host
