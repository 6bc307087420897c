// The Turtle files of the bundle, written from the parameter table, the
// ports and the bundled presets. Build time only.
#pragma once

#include <string>
#include <vector>

#include "lv2/bundle_presets.h"

namespace sorvanta::lv2 {

struct BundleVersion {
    int minor; // even for every release, as LV2 hosts expect
    int micro;
    std::string text; // "1.0.3"
};

// manifest.ttl: the plug-in in `binaryFile` described in sorvanta.ttl, and
// each preset, described in presets.ttl.
std::string ManifestTurtle(const std::string& binaryFile, const std::vector<BundlePreset>& presets);
// The plug-in's description: name, maker, version, licence, ports.
std::string PluginTurtle(const BundleVersion& version);
std::string PresetTurtle(const std::vector<BundlePreset>& presets);

// The URI of a preset: its name in lower case, every run of other
// characters than letters and digits as one '-'.
std::string PresetUri(const std::string& name);

} // namespace sorvanta::lv2
