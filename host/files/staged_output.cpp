#include "host/files/staged_output.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/files/file_identity.h"
#include "host/files/file_size_limit.h"
#include "host/files/interrupt_cleanup.h"
#include "host/files/temporary_file.h"
#include "host/files/temporary_name.h"

namespace sorvanta::host {
namespace {

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string Failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Puts the complete file named `temporary` where `target` is, or throws
// HostError naming `name`. An existing target trades names with the file
// and is then removed, rather than renamed over: a rename over a file
// makes ext4 allocate and start writing the whole new file, and free the
// old one's blocks, inside the call (40-50 ms on ten minutes of audio),
// where trading names leaves the new file to be written out as any other
// write is. The file reaches the disk when the system writes it back, as
// cp's copy does; sync makes it durable.
void PutInPlace(const std::string& temporary, const std::string& target, bool targetExists, const std::string& name)
{
    if (targetExists && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        if (::unlink(temporary.c_str()) == 0) return;
        // What now stood at OUT was no longer a file (a directory, say):
        // it goes back, and the rename below reports why it cannot go.
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
    }
    // No target, or a file system that cannot trade names.
    if (::rename(temporary.c_str(), target.c_str()) != 0) throw HostError(name, Failure("cannot create"));
}

// FollowLinks(), or HostError naming `name`.
std::string FollowedLinks(const std::string& path, const std::string& name)
{
    const auto target = FollowLinks(path);
    if (!target) throw HostError(name, std::strerror(errno));
    return *target;
}

} // namespace

StagedOutput::StagedOutput(const std::string& target) : name_(target == "-" ? "standard output" : target)
{
    ReportFileSizeLimitAsError();

    if (target == "-") {
        kind_ = Kind::Stream;
        stream_ = UniqueFd(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
        if (!stream_.Valid()) throw HostError(name_, std::strerror(errno));
    } else {
        if (target.empty() || target.back() == '/') throw HostError(name_, std::strerror(EISDIR));
        // stat() and open() follow the links the system makes up, such as
        // /dev/stdout, to a pipe or a terminal, which reading the link
        // cannot; a regular file has to be found by name to be replaced.
        struct stat status {};
        const bool exists = ::stat(target.c_str(), &status) == 0;
        path_ = exists && !S_ISREG(status.st_mode) ? target : FollowedLinks(target, name_);
        if (::stat(path_.c_str(), &status) == 0) {
            if (S_ISDIR(status.st_mode)) throw HostError(name_, std::strerror(EISDIR));
            if (S_ISREG(status.st_mode)) {
                existing_ = status;
            } else {
                // Opening a FIFO waits here for its reader.
                UniqueFd device(::open(path_.c_str(), O_WRONLY | O_CLOEXEC));
                if (!device.Valid()) throw HostError(name_, std::strerror(errno));
                const bool seekable = !S_ISFIFO(status.st_mode) && ::lseek(device.Get(), 0, SEEK_CUR) >= 0;
                kind_ = seekable ? Kind::Direct : Kind::Stream;
                (seekable ? fd_ : stream_) = std::move(device);
            }
        } else if (errno != ENOENT) {
            throw HostError(name_, std::strerror(errno));
        }
    }

    if (kind_ == Kind::Stream) {
        fd_ = CreateUnnamedFile(TemporaryDirectory());
        if (!fd_.Valid()) throw HostError(TemporaryDirectoryLabel(), Failure("cannot create a temporary file"));
        writingName_ = name_ + ", assembled in " + TemporaryDirectoryLabel();
    } else if (kind_ == Kind::Replace) {
        StageBeside();
    }
}

void StagedOutput::StageBeside()
{
    if (existing_) {
        // Renaming over OUT would give the other names of a hard-linked
        // file nothing new and OUT a new identity: refused, so the user
        // chooses.
        if (existing_->st_nlink > 1) {
            throw HostError(name_, "has " + std::to_string(existing_->st_nlink) +
                                       " hard links, which replacing it would break; write to another name or "
                                       "remove the other links");
        }
        // The directory's permissions allow the rename; the file's own are
        // the user's wish.
        if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0) {
            throw HostError(name_, Failure("cannot replace"));
        }
    }

    const std::string directory = DirectoryOf(path_);
    // Linking an unnamed file into place goes through /proc.
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd_ = OpenUnnamedFile(directory);
        if (fd_.Valid()) return;
        if (!LacksUnnamedFiles(errno)) throw HostError(name_, Failure("cannot create"));
    }

    const SignalBlock block;
    fd_ = CreateNamedTemporary(directory, namedTemporary_);
    if (!fd_.Valid()) throw HostError(name_, Failure("cannot create"));
    ArmInterruptCleanup(namedTemporary_);
}

StagedOutput::~StagedOutput()
{
    if (committed_ || namedTemporary_.empty()) return;
    fd_.Close();
    ::unlink(namedTemporary_.c_str());
    // Disarmed only after the unlink: a signal in between finds nothing to
    // remove, which is harmless.
    DisarmInterruptCleanup(namedTemporary_);
}

void StagedOutput::Commit()
{
    switch (kind_) {
    case Kind::Direct:
        if (fd_.Close() != 0) throw HostError(name_, "write failed: " + WriteFailureReason(errno));
        break;
    case Kind::Stream:
        if (::lseek(fd_.Get(), 0, SEEK_SET) != 0 || CopyToEnd(fd_.Get(), stream_.Get()) != CopyEnd::Complete ||
            stream_.Close() != 0) {
            throw HostError(name_, "write failed: " + WriteFailureReason(errno));
        }
        break;
    case Kind::Replace: CommitReplacement(); break;
    }
    committed_ = true;
}

void StagedOutput::CommitReplacement()
{
    mode_t mode = NewFileMode();
    if (existing_) {
        // Only the superuser may give a file away; others keep what they
        // may (their own groups). Without the old owner, set-id bits go.
        const bool owned = ::fchown(fd_.Get(), existing_->st_uid, existing_->st_gid) == 0;
        if (!owned) ::fchown(fd_.Get(), static_cast<uid_t>(-1), existing_->st_gid);
        mode = existing_->st_mode & (owned ? 07777 : 0777);
    }
    if (::fchmod(fd_.Get(), mode) != 0) throw HostError(name_, "write failed: " + WriteFailureReason(errno));

    if (namedTemporary_.empty()) {
        LinkInPlace();
        return;
    }
    if (fd_.Close() != 0) throw HostError(name_, "write failed: " + WriteFailureReason(errno));
    PutInPlace(namedTemporary_, path_, existing_.has_value(), name_);
    DisarmInterruptCleanup(namedTemporary_);
}

void StagedOutput::LinkInPlace()
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
    if (!existing_) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
        if (errno != EEXIST) throw HostError(name_, Failure("cannot create"));
    }
    // A link cannot replace a file: the complete file gets a short-lived
    // name and takes OUT's place, with the interrupting signals held back
    // so that the name cannot outlive the run.
    const SignalBlock block;
    const auto linked = CreateUnderFreshName(DirectoryOf(path_), ".sorvanta-", [&self](const std::string& name) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (!linked) throw HostError(name_, Failure("cannot create"));
    const std::string& temporary = *linked;
    try {
        PutInPlace(temporary, path_, existing_.has_value(), name_);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

void CommitTogether(const std::vector<StagedOutput*>& outputs)
{
    for (const auto kind : {StagedOutput::Kind::Direct, StagedOutput::Kind::Stream, StagedOutput::Kind::Replace}) {
        for (StagedOutput* output : outputs) {
            if (output != nullptr && output->GetKind() == kind) output->Commit();
        }
    }
}

} // namespace sorvanta::host
