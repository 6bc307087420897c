/*
 * Loads a DLL and looks up its exports through the Win32 loader. Open wraps the module handle in
 * an object, Symbol queries it, and the destructor releases it, so pointers obtained from Symbol
 * must not be used after the object is gone.
 */
#include "platform/dynamic_library.h"

#include <windows.h>

namespace sorvanta::platform {

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path, std::string* error)
{
    HMODULE handle = LoadLibraryA(path.c_str());
    if (handle == nullptr) {
        if (error != nullptr) {
            *error = "cannot load library (error " + std::to_string(GetLastError()) + ")";
        }
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* DynamicLibrary::Symbol(const char* name) const
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

const char* PluginFileName() { return "Sorvanta.dll"; }

std::string ExecutableDirectory()
{
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A length of MAX_PATH means the path was cut to fit, so no directory is returned rather than
    // a wrong one.
    if (length == 0 || length == MAX_PATH) return {};
    std::string path(buffer, length);
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace sorvanta::platform
