// Presets from the command line: the effect that --preset and the
// parameter options ask for, and saving an effect's parameters to a file.
//
// Without parameter options a preset reaches the plug-in through its own
// store: Initialize reads the INI section itself, InitializeXml the tree
// of the XML file. With options the host builds the tree that
// InitializeXml reads: the preset's entries (none without a preset), each
// option replacing its entry, so that the entries nobody sets keep their
// exact stored values and the plug-in's creation defaults fill the rest.
// The host reads every preset itself first, to refuse broken ones and to
// name the entries a preset lacks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/cli/command_line.h"
#include "host/stream/plugin_binding.h"
#include "host/presets/preset_parameters.h"

namespace sorvanta::host {

enum class PresetFormat { Ini, Xml };

// By the file name's extension, ".ini" or ".xml" in any letter case.
// Throws HostError naming `path` for any other.
PresetFormat PresetFormatOf(const std::string& path);

// The effect for `options` (its preset and parameter options). `note`
// gets one line for a preset that lacks entries. `given`, when not null,
// receives what the preset and the options gave, before the plug-in
// converted it. A preset value that no option replaces must lie in the
// option's range, unless options.storedValuesAsIs. With `streamRate`, the
// effect's delay line at that rate must fit in the machine's memory.
// Throws HostError; nothing is written.
std::unique_ptr<Effect> CreateEffect(const Plugin& plugin, const Options& options,
                                     const std::function<void(const std::string&)>& note,
                                     ParameterValues* given = nullptr,
                                     std::optional<std::uint32_t> streamRate = std::nullopt);

// The four values as the plug-in saves them (factors back to whole
// percent, truncated), in the order of kParameters.
std::array<std::int32_t, kParameterCount> SavedValues(const Effect& effect);

// Writes the effect's parameters to `path`: an XML file holds one preset
// and is replaced; in an INI file the section `section` is added or
// updated and the rest of the file kept. Either way the file changes in
// one step or not at all. Throws HostError.
void SavePresetFile(const Effect& effect, const std::string& path, const std::string& section);

} // namespace sorvanta::host
