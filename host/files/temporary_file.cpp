/*
 * Makes the files that outputs are built in, and copies a finished one onward. An unnamed file is
 * tried first; LacksUnnamedFiles() then judges from errno whether a named one may stand in, so
 * nothing may change errno between the failed open and that check. Named files get their names
 * through CreateUnderFreshName().
 */
#include "host/files/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/files/temporary_name.h"

namespace sorvanta::host {

UniqueFd OpenUnnamedFile(const std::string& directory)
{
#ifdef O_TMPFILE
    // Readable too, since CopyToEnd() reads a stream's file back; no O_EXCL, which would forbid
    // linking the file to a name later.
    return UniqueFd(::open(directory.empty() ? "." : directory.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600));
#else
    errno = EOPNOTSUPP;
    return UniqueFd();
#endif
}

// Older kernels and some file systems lack O_TMPFILE; every other error
// is the directory's.
bool LacksUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

UniqueFd CreateUnnamedFile(const std::string& directory)
{
    UniqueFd fd = OpenUnnamedFile(directory);
    // Only missing support leads to a named file; an error such as ENOSPC goes back with errno as
    // open() left it.
    if (fd.Valid() || !LacksUnnamedFiles(errno)) return fd;
    std::string name;
    UniqueFd named = CreateNamedTemporary(directory, name);
    if (named.Valid()) ::unlink(name.c_str());
    return named;
}

UniqueFd CreateNamedTemporary(const std::string& directory, std::string& name)
{
    UniqueFd fd;
    const auto created = CreateUnderFreshName(directory, ".sorvanta-", [&fd](const std::string& candidate) {
        // O_EXCL makes a taken name fail with EEXIST, on which other letters are tried.
        fd = UniqueFd(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        return fd.Valid();
    });
    if (created) name = *created;
    return fd;
}

std::string TemporaryDirectory()
{
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

std::string TemporaryDirectoryLabel()
{
    const char* directory = std::getenv("TMPDIR");
    if (directory == nullptr || *directory == '\0') return TemporaryDirectory() + " ($TMPDIR is unset)";
    return "$TMPDIR (" + std::string(directory) + ")";
}

CopyEnd CopyToEnd(int from, int to)
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return CopyEnd::ReadFailed;
        if (got == 0) return CopyEnd::Complete;
        for (ssize_t done = 0; done < got;) {
            // A write may take less than asked: of 1000 bytes read and 600 taken, the next call
            // sends 400 from offset 600.
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return CopyEnd::WriteFailed;
            done += put;
        }
    }
}

} // namespace sorvanta::host
