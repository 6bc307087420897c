// Loads a shared library at run time and looks up its exports, the way a
// host loads a plug-in: dlopen on POSIX, LoadLibrary on Windows.
#pragma once

#include <memory>
#include <string>

namespace sorvanta::platform {

class DynamicLibrary {
public:
    // Opens the library at `path`. On failure returns null and, when `error`
    // is given, a one-line reason from the system loader.
    static std::unique_ptr<DynamicLibrary> Open(const std::string& path, std::string* error = nullptr);

    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported symbol, or null when there is none.
    void* Symbol(const char* name) const;

    // Typed lookup: `auto f = library.Function<int (*)(int)>("Name");`
    template <typename FunctionPointer>
    FunctionPointer Function(const char* name) const
    {
        return reinterpret_cast<FunctionPointer>(Symbol(name));
    }

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// The file name the plug-in has on this platform ("libsorvanta.so" or
// "Sorvanta.dll").
const char* PluginFileName();

// The directory holding the running executable, with a trailing separator,
// or "" when it cannot be found.
std::string ExecutableDirectory();

// Where this project's programs find a library it ships, by file name:
// beside the executable (as in the build tree), else where an installed
// tree keeps its libraries relative to the executable.
std::string ShippedLibraryPath(const std::string& fileName);

// Where a host looks for the plug-in unless told otherwise:
// $SORVANTA_PLUGIN when set and not empty, else ShippedLibraryPath() of
// PluginFileName().
std::string DefaultPluginPath();

} // namespace sorvanta::platform
