/*
 * Loads a plug-in library, binds its exports and drives one effect through them, from creation
 * through streaming to release. Plugin checks the streaming exports at load, while those for XML
 * trees and saving presets are checked on use, so a library without them can still process sound.
 * Each Effect owns one settings record and passes it to every later call, so the library must stay
 * loaded for as long as an Effect exists. A stream runs as OpenStream, repeated Process calls,
 * then CloseStream.
 */
#include "host/stream/plugin_binding.h"

#include "host/host_error.h"
#include "host/stream/wave_format.h"

namespace sorvanta::host {
namespace {

// Every command streams, so a library without these is no plug-in at all.
template <typename... Slots>
void RequireForStreaming(const PluginExports& exports, const std::string& path, Slots PluginExports::*... slots)
{
    // A slot is a pointer to a member of PluginExports, so one value serves both to read the
    // function and to look up its name. The slots are tested in the order given, and the first
    // missing one is reported.
    const auto require = [&](auto slot) {
        if (exports.*slot == nullptr) {
            throw HostError(path, std::string("not a usable plug-in: it has no export '") +
                                      platform::ExportName(slot) + "'");
        }
    };
    (require(slots), ...);
}

// The loader's reason usually starts with the path itself, which the
// message names already.
std::string LoadFailure(const std::string& path, std::string reason)
{
    // Both spellings are tried: for the path "fx.so", a reason of "./fx.so: no such file" is cut
    // to "no such file".
    for (const std::string& prefix : {path + ": ", "./" + path + ": "}) {
        if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    }
    return "cannot load plug-in: " + reason;
}

// Returns the function with its own type, ready to call, or throws if the library lacks it.
template <typename Slot>
Slot Required(const Plugin& plugin, Slot PluginExports::*slot)
{
    const Slot function = plugin.Exports().*slot;
    if (function == nullptr) {
        throw HostError(plugin.Path(), std::string("this plug-in cannot keep presets: it has no export '") +
                                           platform::ExportName(slot) + "'");
    }
    return function;
}

} // namespace

std::string PluginPath(const std::optional<std::string>& requested)
{
    // An empty string still counts as requested; the default is used only when the optional holds
    // nothing.
    return requested ? *requested : platform::DefaultPluginPath();
}

Plugin::Plugin(const std::string& path) : path_(path)
{
    std::string reason;
    library_ = platform::DynamicLibrary::Open(path, &reason);
    if (!library_) throw HostError(path, LoadFailure(path, reason));
    platform::BindPluginExports(*library_, exports_);
    RequireForStreaming(exports_, path, &PluginExports::PlugInInfo, &PluginExports::Initialize,
                        &PluginExports::Free, &PluginExports::SetStreamCallBack, &PluginExports::OpenStream,
                        &PluginExports::CloseStream, &PluginExports::ProcessStream);
}

PluginDescription Describe(const Plugin& plugin)
{
    PlugInInfoRecord record{};
    // The size is filled in before the call so that the plug-in can tell how large a record it was
    // given. The other fields start at zero, so a text it leaves unset is null and becomes empty
    // below.
    record.size = sizeof(PlugInInfoRecord);
    if (plugin.Exports().PlugInInfo(&record) == 0) {
        throw HostError(plugin.Path(), "the plug-in gave no description (PlugInInfo failed)");
    }
    PluginDescription description;
    description.name = record.name != nullptr ? record.name : "";
    description.maker = record.maker != nullptr ? record.maker : "";
    description.version = record.version;
    return description;
}

// Takes ownership of a new record, which the Effect's destructor frees. Success needs both a
// nonzero result and a record, so a null record is never wrapped.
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
    // The two leading nulls stand where FromIni passes its file and section.
    const int result = plugin.Exports().Initialize(nullptr, nullptr, nullptr, &record);
    return Adopt(plugin, result, record);
}

std::unique_ptr<Effect> Effect::FromIni(const Plugin& plugin, const std::string& path, const std::string& section)
{
    EffectSettings* record = nullptr;
    const int result = plugin.Exports().Initialize(path.c_str(), section.c_str(), nullptr, &record);
    return Adopt(plugin, result, record);
}

std::unique_ptr<Effect> Effect::FromTree(const Plugin& plugin, XmlNode& preset)
{
    // Looked up before anything is created, so a missing export leaves no record to free.
    const auto initializeXml = Required(plugin, &PluginExports::InitializeXml);
    EffectSettings* record = nullptr;
    const int result = initializeXml(&preset, &record);
    return Adopt(plugin, result, record);
}

void Effect::SaveToIni(const std::string& path, const std::string& section) const
{
    const auto savePreset = Required(plugin_, &PluginExports::SavePreset);
    if (savePreset(path.c_str(), section.c_str(), nullptr, record_) == 0) {
        throw HostError(plugin_.Path(), "the plug-in could not save the preset (out of memory)");
    }
}

void Effect::SaveToTree(XmlNode& preset) const
{
    const auto savePresetXml = Required(plugin_, &PluginExports::SavePresetXml);
    if (savePresetXml(&preset, record_) == 0) {
        throw HostError(plugin_.Path(), "the plug-in could not save the preset (out of memory)");
    }
}

Effect::~Effect()
{
    // Free does not close a stream: closing is the host's job.
    if (streamOpen_) plugin_.Exports().CloseStream(record_);
    // Free comes last because CloseStream still needs the record.
    plugin_.Exports().Free(record_);
}

void Effect::OpenStream(int channels, int sampleRate, StreamCallback callback, void* callbackData)
{
    const auto& exports = plugin_.Exports();
    // The callback is in place before the stream opens. callbackData must stay valid until the
    // stream is closed, since the plug-in pulls its input through it.
    exports.SetStreamCallBack(callback, callbackData, record_);
    const WAVEFORMATEX format = WaveFormatFor(channels, sampleRate);
    // The plug-in reports a failed OpenStream with the stream closed.
    if (exports.OpenStream(record_, &format) == 0) {
        // The delay line is the one allocation that the parameters size.
        throw HostError(origin_, "the plug-in could not open a stream at " + std::to_string(sampleRate) +
                                     " Hz: out of memory for the delay line that Delay asks for");
    }
    // Set only after success, so that neither CloseStream nor the destructor closes a stream that
    // failed to open.
    streamOpen_ = true;
}

// Needs an open stream. The plug-in's count is returned unchecked, so the caller compares it with
// the size it asked for.
std::uint32_t Effect::Process(SampleBlock& block) { return plugin_.Exports().ProcessStream(&block, record_); }

void Effect::CloseStream()
{
    // Makes repeated calls harmless: after a guard has closed the stream, the destructor finds the
    // flag cleared and does not close it again.
    if (!streamOpen_) return;
    plugin_.Exports().CloseStream(record_);
    streamOpen_ = false;
}

} // namespace sorvanta::host
