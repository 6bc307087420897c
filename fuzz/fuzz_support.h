// What every fuzz target needs beyond libFuzzer itself.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace sorvanta::fuzzing {

// A property that fails ends the run as a crash, with the input saved.
inline void Check(bool holds)
{
    if (!holds) std::abort();
}

// Equal without regard to ASCII letter case, as the plug-in compares names.
inline bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

// A file name of this process's own in the temporary directory, for targets
// that go through files: "sorvanta-NAME-PID.EXTENSION". Parallel runs
// (libFuzzer's fork mode) each get their own.
inline std::string ScratchFilePath(const char* name, const char* extension)
{
    const char* directory = std::getenv("TMPDIR");
    return std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") + "/sorvanta-" + name + "-" +
           std::to_string(getpid()) + "." + extension;
}

} // namespace sorvanta::fuzzing
