// The plug-in's exports as a host holds them: one typed pointer per export,
// declared and looked up from the one export list, so that no host or test
// writes the signatures out again.
#pragma once

#include <type_traits>
#include <vector>

#include "include/sorvanta_exports.h"
#include "platform/dynamic_library.h"

namespace sorvanta::platform {

// Named as the exports; null where the library has none.
struct PluginExports {
#define SORVANTA_EXPORT_SLOT(result, name, parameters) result(SORVANTA_CALL* name) parameters = nullptr;
    SORVANTA_EXPORTS(SORVANTA_EXPORT_SLOT)
#undef SORVANTA_EXPORT_SLOT
};

// Looks every export up in `library`. Returns the names of those it lacks,
// in the list's order; their slots stay null.
std::vector<const char*> BindPluginExports(const DynamicLibrary& library, PluginExports& exports);

// The export a slot holds: ExportName(&PluginExports::Free) is "Free".
template <typename Slot>
const char* ExportName(Slot PluginExports::*slot) noexcept
{
#define SORVANTA_EXPORT_NAME(result, name, parameters)                      \
    if constexpr (std::is_same_v<Slot, decltype(PluginExports::name)>) { \
        if (slot == &PluginExports::name) return #name;                   \
    }
    SORVANTA_EXPORTS(SORVANTA_EXPORT_NAME)
#undef SORVANTA_EXPORT_NAME
    return "";
}

} // namespace sorvanta::platform
