#include <cinttypes>
#include <cstdio>

#include "host/commands.h"
#include "host/plugin_binding.h"

namespace sorvanta::host {

void RunInfo(const Options& options)
{
    const Plugin plugin(PluginPath(options.pluginPath));
    const PluginDescription description = Describe(plugin);
    // The version word holds the major number in its high half and the
    // minor number in its low half.
    std::printf("name:    %s\n", description.name.c_str());
    std::printf("maker:   %s\n", description.maker.c_str());
    std::printf("version: %" PRIu32 ".%" PRIu32 " (0x%08" PRIX32 ")\n", description.version >> 16,
                description.version & 0xFFFFu, description.version);
    std::printf("plug-in: %s\n", plugin.Path().c_str());
}

} // namespace sorvanta::host
