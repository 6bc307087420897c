#include <cstdio>
#include <cstdlib>

#include "platform/dynamic_library.h"

namespace sorvanta::platform {
namespace {

bool IsReadable(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

} // namespace

std::string ShippedLibraryPath(const std::string& fileName)
{
    const std::string directory = ExecutableDirectory();
    const std::string beside = directory + fileName;
#ifdef SORVANTA_INSTALLED_PLUGIN_DIR
    // Installed, the program and its libraries live in their own
    // directories (bin/ and lib/sorvanta/ under one prefix); the build tree
    // keeps them side by side.
    if (!IsReadable(beside)) {
        const std::string installed = directory + SORVANTA_INSTALLED_PLUGIN_DIR + "/" + fileName;
        if (IsReadable(installed)) return installed;
    }
#else
    (void)IsReadable;
#endif
    return beside;
}

std::string DefaultPluginPath()
{
    if (const char* fromEnvironment = std::getenv("SORVANTA_PLUGIN"); fromEnvironment && *fromEnvironment) {
        return fromEnvironment;
    }
    return ShippedLibraryPath(PluginFileName());
}

} // namespace sorvanta::platform
