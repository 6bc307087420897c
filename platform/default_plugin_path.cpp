#include <cstdlib>

#include "dynamic_library.h"

namespace sorvanta::platform {

std::string DefaultPluginPath()
{
    if (const char* fromEnvironment = std::getenv("SORVANTA_PLUGIN"); fromEnvironment && *fromEnvironment) {
        return fromEnvironment;
    }
    return ExecutableDirectory() + PluginFileName();
}

} // namespace sorvanta::platform
