/*
 * Holds an exclusive flock on the directory of the file to be saved for as long as the SaveLock
 * object lives.
 */
#include "host/presets/save_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/host_error.h"

namespace sorvanta::host {
namespace {

// Where the file is replaced: the directory of its last link's target.
std::string DirectoryOf(const std::string& path)
{
    std::error_code error;
    // Unlike canonical, this accepts a file that does not exist yet, as on a first save.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) resolved = path;
    const std::filesystem::path directory = resolved.parent_path();
    // A bare file name can come through without a parent, which means the current directory.
    return directory.empty() ? "." : directory.string();
}

} // namespace

SaveLock::SaveLock(const std::string& path)
{
    const std::string directory = DirectoryOf(path);
    directory_ = UniqueFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory_.Valid()) throw HostError(directory, std::string("cannot lock for saving: ") + std::strerror(errno));
    // A signal can interrupt the wait without the lock being taken, so EINTR tries again.
    while (::flock(directory_.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) throw HostError(directory, std::string("cannot lock for saving: ") + std::strerror(errno));
    }
}

} // namespace sorvanta::host
