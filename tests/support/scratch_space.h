// Places for tests to write presets: a fresh directory that goes away with
// the test, and a fresh registry sub-key under HKEY_CURRENT_USER that does
// too (the real registry on Windows, the in-process one natively).
#pragma once

#include <filesystem>
#include <string>

#include "include/sorvanta.h"

namespace sorvanta::testing {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // A full path inside the directory: the profile functions look for a
    // bare file name in the Windows directory instead.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};

class ScratchRegistryKey {
public:
    ScratchRegistryKey();
    ~ScratchRegistryKey();
    ScratchRegistryKey(const ScratchRegistryKey&) = delete;
    ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

    static SorvantaKey Root() { return SORVANTA_KEY_CURRENT_USER; }
    // The sub-key's path under Root(); nothing exists there until written.
    const char* Path() const { return path_.c_str(); }
    // A path below it.
    std::string Below(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

std::string FileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

} // namespace sorvanta::testing
