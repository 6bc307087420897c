#include "host/files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/files/file_size_limit.h"
#include "host/files/staged_output.h"
#include "host/files/unique_fd.h"

namespace sorvanta::host {
namespace {

// Presets are a few hundred bytes; anything far larger is not one.
constexpr off_t kLargestTextFile = 16 * 1024 * 1024;

const char* KindOf(mode_t mode)
{
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

std::string Read(const std::string& path, bool absentIsEmpty)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer; with it, the
    // descriptor is only looked at before it is refused.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.Valid()) {
        if (absentIsEmpty && errno == ENOENT) return {};
        throw HostError(path, std::strerror(errno));
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) throw HostError(path, std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw HostError(path, std::strerror(EISDIR));
    // The plug-in opens a preset again by its name, and a device or a pipe
    // would give it other bytes than the host checked (or none at all).
    if (!S_ISREG(status.st_mode)) {
        throw HostError(path, std::string("not a regular file (") + KindOf(status.st_mode) + ")");
    }
    if (status.st_size > kLargestTextFile) throw HostError(path, "too large for a preset file");
    std::string contents;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw HostError(path, std::strerror(errno));
        if (got == 0) return contents;
        contents.append(buffer, static_cast<std::size_t>(got));
        if (contents.size() > static_cast<std::size_t>(kLargestTextFile)) {
            throw HostError(path, "too large for a preset file");
        }
    }
}

} // namespace

std::string ReadTextFile(const std::string& path) { return Read(path, false); }

std::string ReadTextFileIfPresent(const std::string& path) { return Read(path, true); }

void WriteTextFile(const std::string& path, const std::string& contents)
{
    StagedOutput staged(path);
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t put = ::write(staged.Descriptor(), contents.data() + written, contents.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) throw HostError(path, "write failed: " + WriteFailureReason(errno));
        written += static_cast<std::size_t>(put);
    }
    staged.Commit();
}

} // namespace sorvanta::host
