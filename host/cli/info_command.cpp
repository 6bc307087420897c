#include <cinttypes>
#include <cstdio>

#include "host/cli/commands.h"
#include "host/stream/plugin_binding.h"
#include "sorvanta_identity.h"

namespace sorvanta::host {

void RunInfo(const Options& options)
{
    const Plugin plugin(PluginPath(options.pluginPath));
    const PluginDescription description = Describe(plugin);
    std::printf("name:    %s\n", description.name.c_str());
    std::printf("maker:   %s\n", description.maker.c_str());
    // The plug-in reports only the low half of its file version, which
    // looks nothing like this program's version: say how the two relate.
    std::printf("version: 0x%08" PRIX32 ", the low half of the plug-in's file version x.x.%" PRIu32 ".%" PRIu32 "\n",
                description.version, description.version >> 16, description.version & 0xFFFFu);
    std::printf("         (sorvanta %s goes with file version %s: %s)\n", SORVANTA_VERSION, SORVANTA_FILE_VERSION,
                description.version == SORVANTA_VERSION_WORD ? "the same release" : "a different release");
    std::printf("plug-in: %s\n", plugin.Path().c_str());
}

} // namespace sorvanta::host
