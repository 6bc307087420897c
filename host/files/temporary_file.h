// Files that never need a name: the unfinished output, and copies of a
// pipe that has to be read or written in one go.
#pragma once

#include <string>

#include "host/files/unique_fd.h"

namespace sorvanta::host {

// O_TMPFILE alone: a new file in `directory` without a name, which a
// link can give one later. Invalid, with errno set, on failure;
// LacksUnnamedFiles(errno) tells when the system or file system cannot
// make one at all.
UniqueFd OpenUnnamedFile(const std::string& directory);
bool LacksUnnamedFiles(int error);

// A new, empty file in `directory` that nothing can see and that vanishes
// with its last descriptor, however the process ends: O_TMPFILE where the
// file system has it, else a named file removed at once. Invalid, with
// errno set, when the directory cannot take one.
UniqueFd CreateUnnamedFile(const std::string& directory);

// A new file in `directory` under a short hidden name (".sorvanta-"
// and eight letters), which is stored in `name`; for file systems
// without unnamed files. The short name leaves room for any final name
// the file system accepts. Invalid, with errno set, on failure.
UniqueFd CreateNamedTemporary(const std::string& directory, std::string& name);

// $TMPDIR, else /tmp.
std::string TemporaryDirectory();
// The same for messages, saying where it comes from: "$TMPDIR (PATH)", or
// "/tmp ($TMPDIR is unset)", so that the user knows what to change.
std::string TemporaryDirectoryLabel();

enum class CopyEnd { Complete, ReadFailed, WriteFailed };

// Copies from the current position of `from` to its end, appending to
// `to`. On failure, says which side failed, with errno set.
CopyEnd CopyToEnd(int from, int to);

} // namespace sorvanta::host
