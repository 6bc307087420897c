#include "host/staged_output.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/host_error.h"
#include "host/interrupt_cleanup.h"

namespace sorvanta::host {
namespace {

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

StagedOutput::StagedOutput(const std::string& target) : target_(target)
{
    const auto slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    struct stat status {};
    if (name.empty() || (::stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
        throw HostError(target, std::strerror(EISDIR));
    }

    // A hidden name in OUT's directory: the rename stays on one file
    // system, and a listing does not show the file while it grows.
    std::string pattern = directory + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');

    const SignalBlock block;
    fd_ = UniqueFd(::mkostemp(buffer.data(), O_CLOEXEC));
    if (!fd_.Valid()) throw HostError(target, std::string("cannot create: ") + std::strerror(errno));
    temporary_ = buffer.data();
    ArmInterruptCleanup(temporary_);
}

StagedOutput::~StagedOutput()
{
    if (committed_) return;
    fd_.Close();
    ::unlink(temporary_.c_str());
    // Disarmed only after the unlink: a signal in between finds nothing to
    // remove, which is harmless.
    DisarmInterruptCleanup(temporary_);
}

void StagedOutput::Commit()
{
    struct stat existing {};
    const bool replacing = ::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const mode_t mode = replacing ? (existing.st_mode & 0777) : NewFileMode();
    if (::fchmod(fd_.Get(), mode) != 0 || fd_.Close() != 0) {
        throw HostError(target_, std::string("write failed: ") + std::strerror(errno));
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw HostError(target_, std::string("cannot create: ") + std::strerror(errno));
    }
    committed_ = true;
    DisarmInterruptCleanup(temporary_);
}

} // namespace sorvanta::host
