// The plug-in as a host sees it: a shared library reached only through its
// exports, and effect instances held by RAII so that every record is
// closed and freed on every way out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "include/sorvanta.h"
#include "nodes/xml_node.h"
#include "platform/dynamic_library.h"
#include "platform/plugin_exports.h"

namespace sorvanta::host {

// Every export, named as the plug-in names it. Those that streaming needs
// are never null; the preset exports beyond Initialize may be, which
// matters only to the commands that use presets.
using PluginExports = platform::PluginExports;

// Where the plug-in is looked for: `requested` (--plugin) when given, else
// $SORVANTA_PLUGIN when set and not empty, else beside the executable.
std::string PluginPath(const std::optional<std::string>& requested);

class Plugin {
public:
    // Loads the library and looks up every export. Throws HostError naming
    // `path` when it cannot be loaded or lacks an export that streaming
    // needs.
    explicit Plugin(const std::string& path);

    const std::string& Path() const { return path_; }
    const PluginExports& Exports() const { return exports_; }

private:
    std::string path_;
    std::unique_ptr<platform::DynamicLibrary> library_;
    PluginExports exports_;
};

// What PlugInInfo reports.
struct PluginDescription {
    std::string name;
    std::string maker;
    std::uint32_t version = 0;
};

// Throws HostError when the plug-in refuses.
PluginDescription Describe(const Plugin& plugin);

// One effect record with at most one stream open. The plug-in must outlive
// it.
class Effect {
public:
    // A record with the plug-in's built-in parameter defaults. Throws
    // HostError.
    static std::unique_ptr<Effect> FromDefaults(const Plugin& plugin);
    // A record from section `section` of the INI file `path`, read by the
    // plug-in itself (Initialize). Throws HostError.
    static std::unique_ptr<Effect> FromIni(const Plugin& plugin, const std::string& path, const std::string& section);
    // A record from the children of `preset` (InitializeXml). The plug-in
    // keeps nothing of the tree once this returns. Throws HostError.
    static std::unique_ptr<Effect> FromTree(const Plugin& plugin, XmlNode& preset);

    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Attaches the input function and opens a stream of `channels`
    // channels at `sampleRate`. Throws HostError.
    void OpenStream(int channels, int sampleRate, StreamCallback callback, void* callbackData);

    // One ProcessStream call on `block`; the number of samples processed.
    std::uint32_t Process(SampleBlock& block);

    // Ends the stream, after which the callback data may go.
    void CloseStream();

    const std::string& LibraryPath() const { return plugin_.Path(); }

    // Where the parameters came from (a preset file, the options), for
    // messages about them; the plug-in's path until set.
    void SetOrigin(const std::string& origin) { origin_ = origin; }

    // The plug-in writes the parameters into section `section` of the INI
    // file `path` (SavePreset). Throws HostError.
    void SaveToIni(const std::string& path, const std::string& section) const;
    // The plug-in adds or updates the parameter children of `preset`
    // (SavePresetXml); the children it adds carry the plug-in's own
    // destructor, so the tree must go before the library is unloaded.
    // Throws HostError.
    void SaveToTree(XmlNode& preset) const;

private:
    static std::unique_ptr<Effect> Adopt(const Plugin& plugin, int result, EffectSettings* record);
    Effect(const Plugin& plugin, EffectSettings* record) : plugin_(plugin), record_(record), origin_(plugin.Path()) {}

    const Plugin& plugin_;
    EffectSettings* record_;  // the plug-in's allocation, returned through Free
    std::string origin_;
    bool streamOpen_ = false;
};

} // namespace sorvanta::host
