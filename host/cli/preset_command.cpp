#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/cli/commands.h"
#include "host/host_error.h"
#include "host/stream/plugin_binding.h"
#include "host/message_text.h"
#include "host/presets/presets.h"

namespace sorvanta::host {

void RunPreset(const Options& options)
{
    // Everything about the target is settled before anything is read.
    std::string saveSection;
    if (options.savePresetFile && PresetFormatOf(*options.savePresetFile) == PresetFormat::Ini) {
        if (options.saveSection) {
            saveSection = *options.saveSection;
        } else if (options.section) {
            saveSection = *options.section;
        } else {
            throw UsageError("saving to an INI file needs the section to write: add --save-section NAME");
        }
        // A line end would split the section's line in the file, and other
        // control characters make a name nobody can type back.
        const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; };
        if (std::any_of(saveSection.begin(), saveSection.end(), control)) {
            throw UsageError("the section to save into holds control characters: " + QuotedText(saveSection));
        }
    }

    // Declared first, so that it goes last: trees holding nodes the
    // plug-in made must be gone before the library is.
    const Plugin plugin(PluginPath(options.pluginPath));
    ParameterValues given;
    const auto effect = CreateEffect(
        plugin, options,
        [&](const std::string& note) {
            if (!options.quiet) std::fprintf(stderr, "sorvanta: %s\n", note.c_str());
        },
        &given);

    if (options.savePresetFile) {
        SavePresetFile(*effect, *options.savePresetFile, saveSection);
        if (!options.quiet) std::fprintf(stderr, "sorvanta: wrote %s\n", ShownName(*options.savePresetFile).c_str());
    }

    // What the plug-in holds, as it saves it; where that is not what was
    // given (percent through a factor and back, truncated), both.
    const auto values = SavedValues(*effect);
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        std::string line = std::string(kParameters[i].key) + std::string(10 - std::strlen(kParameters[i].key), ' ') +
                           " " + std::to_string(values[i]) + " " + UnitSymbol(kParameters[i].unit);
        if (given[i] && *given[i] != values[i]) line += "  (given as " + std::to_string(*given[i]) + ")";
        std::printf("%s\n", line.c_str());
    }
}

} // namespace sorvanta::host
