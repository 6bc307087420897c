// Which file a name reaches, however it is spelt, so that the host can
// tell before any work that two of the files a run names are one: hard
// and symbolic links, "..", another mount of the same directory and
// standard output under another name (/dev/stdout, a shell redirection)
// all compare by the device and inode they reach.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvanta::host {

// The directory part of `path` ("." for a bare name).
std::string DirectoryOf(const std::string& path);

// Follows symbolic links to the file they name, which need not exist yet
// (writing through a dangling link creates its target, as the shell's >
// does). nullopt, with errno set, when a link cannot be read or the links
// go round.
std::optional<std::string> FollowLinks(const std::string& path);

enum class FileRole { Input, Output };

// What a file is known by: two files are one when any of their keys are
// equal. "-" is standard input or output, as `role` says. A file yet to
// be made is known by its directory and name. The null device has no
// keys, since writing to it twice loses nothing.
std::vector<std::string> FileKeys(const std::string& path, FileRole role);

} // namespace sorvanta::host
