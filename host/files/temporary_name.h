// The one maker of names for the short-lived files and directories the
// host creates: beside an output while it is being put in place, and in
// $TMPDIR. A name is a prefix and eight random letters; one that is
// already taken is simply tried again with other letters.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace sorvanta::host {

// Calls `create` with "DIRECTORY/PREFIX" and eight random letters until it
// succeeds, and returns that name. `create` makes the file or directory
// exclusively (O_EXCL, mkdir, link) and returns false with errno set when
// it cannot; EEXIST means the name was taken and another is tried. nullopt,
// with errno set, on any other failure or when a hundred names were taken.
// Safe to call from several threads at once.
std::optional<std::string> CreateUnderFreshName(const std::string& directory, const std::string& prefix,
                                                const std::function<bool(const std::string& name)>& create);

} // namespace sorvanta::host
