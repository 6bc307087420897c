// Places for tests to write in: a fresh directory that goes away with the
// test, and a fresh registry sub-key under HKEY_CURRENT_USER that does too
// (the real registry on Windows, the plug-in's in-process one natively).
#pragma once

#include <map>
#include <string>

#include "include/sorvanta.h"

namespace sorvanta::testing {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // A full path: the profile functions look for a bare file name in the
    // Windows directory instead.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const;

    // Every entry, hidden ones too, with the contents of the regular files:
    // equal snapshots mean nothing was created, removed or changed.
    std::map<std::string, std::string> Snapshot() const;

private:
    std::string path_;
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

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);

} // namespace sorvanta::testing
