// Whole small files (presets) read and written in one piece.
#pragma once

#include <string>

namespace sorvanta::host {

// Throws HostError naming `path` with the system's reason, or for anything
// but a regular file (a directory, a FIFO, a device).
std::string ReadTextFile(const std::string& path);

// Like ReadTextFile, but an absent file reads as empty.
std::string ReadTextFileIfPresent(const std::string& path);

// Replaces (or creates) `path` with `contents` as one step: the file is
// written under a temporary name beside it first, so a failure leaves
// `path` as it was. Throws HostError.
void WriteTextFile(const std::string& path, const std::string& contents);

} // namespace sorvanta::host
