/*
 * Checks at compile time that each slot has the type of the declared function, and fills the slots
 * from a loaded library at run time, both expanded from the one export list.
 */
#include "platform/plugin_exports.h"

namespace sorvanta::platform {

// The list and the public header's declarations describe the same calls.
#define SORVANTA_EXPORT_MATCHES_DECLARATION(result, name, parameters)                  \
    static_assert(std::is_same_v<decltype(PluginExports::name), decltype(&::name)>, \
                  #name " is listed with another signature than sorvanta.h declares");
SORVANTA_EXPORTS(SORVANTA_EXPORT_MATCHES_DECLARATION)
#undef SORVANTA_EXPORT_MATCHES_DECLARATION

std::vector<const char*> BindPluginExports(const DynamicLibrary& library, PluginExports& exports)
{
    std::vector<const char*> missing;
// Each slot is assigned even when the lookup fails, so binding again leaves no pointer from an
// earlier library.
#define SORVANTA_BIND_EXPORT(result, name, parameters)                                  \
    exports.name = library.Function<decltype(PluginExports::name)>(#name);             \
    if (exports.name == nullptr) missing.push_back(#name);
    SORVANTA_EXPORTS(SORVANTA_BIND_EXPORT)
#undef SORVANTA_BIND_EXPORT
    return missing;
}

} // namespace sorvanta::platform
