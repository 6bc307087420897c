/*
 * Loads a plug-in library, looks up its exports and runs effects through them. Plugin fills the
 * table exports_ once, and Describe and Effect call through it. An Effect comes from FromDefaults,
 * then goes through OpenStream, Process for each block and CloseStream; streamOpen_ records
 * whether there is a stream to close. A 0 from PlugInInfo, Initialize or OpenStream becomes a
 * HostError.
 */
#include "host/plugin_binding.h"

#include "host/host_error.h"
#include "host/wave_format.h"

namespace sorvanta::host {
namespace {

// Function is deduced from the slot, so the type declared in the table is the one asked of the
// library.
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
    // For the path "fx.so", the reason "./fx.so: file too short" fails the first prefix, matches
    // the second and becomes "file too short".
    for (const std::string& prefix : {path + ": ", "./" + path + ": "}) {
        if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    }
    return "cannot load plug-in: " + reason;
}

} // namespace

std::string PluginPath(const std::optional<std::string>& requested)
{
    // A requested path is used as it is, even an empty one.
    return requested ? *requested : platform::DefaultPluginPath();
}

Plugin::Plugin(const std::string& path) : path_(path)
{
    std::string reason;
    library_ = platform::DynamicLibrary::Open(path, &reason);
    if (!library_) throw HostError(path, LoadFailure(path, reason));
    // Bind throws at the first missing export, so a Plugin that was constructed has no null slot.
    Bind(*library_, path, "PlugInInfo", exports_.plugInInfo);
    Bind(*library_, path, "Initialize", exports_.initialize);
    Bind(*library_, path, "Free", exports_.free);
    Bind(*library_, path, "SetStreamCallBack", exports_.setStreamCallBack);
    Bind(*library_, path, "OpenStream", exports_.openStream);
    Bind(*library_, path, "CloseStream", exports_.closeStream);
    Bind(*library_, path, "ProcessStream", exports_.processStream);
}

PluginDescription Describe(const Plugin& plugin)
{
    PlugInInfoRecord record{};
    record.size = sizeof(PlugInInfoRecord);
    if (plugin.Exports().plugInInfo(&record) == 0) {
        throw HostError(plugin.Path(), "the plug-in gave no description (PlugInInfo failed)");
    }
    PluginDescription description;
    // A std::string must not be built from a null pointer; the zeroed record makes a field the
    // plug-in left alone show up as null here.
    description.name = record.name != nullptr ? record.name : "";
    description.maker = record.maker != nullptr ? record.maker : "";
    description.version = record.version;
    return description;
}

std::unique_ptr<Effect> Effect::FromDefaults(const Plugin& plugin)
{
    EffectSettings* record = nullptr;
    // Success takes both a non-zero result and a record.
    if (plugin.Exports().initialize(nullptr, nullptr, nullptr, &record) == 0 || record == nullptr) {
        throw HostError(plugin.Path(), "the plug-in could not create an effect (out of memory)");
    }
    return std::unique_ptr<Effect>(new Effect(plugin, record));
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
        throw HostError(plugin_.Path(), "the plug-in could not open a stream (out of memory)");
    }
    // Set only after success, so a failed open leaves nothing for the destructor to close.
    streamOpen_ = true;
}

std::uint32_t Effect::Process(SampleBlock& block) { return plugin_.Exports().processStream(&block, record_); }

void Effect::CloseStream()
{
    // Makes a second call, or one without a stream, do nothing.
    if (!streamOpen_) return;
    plugin_.Exports().closeStream(record_);
    streamOpen_ = false;
}

} // namespace sorvanta::host
