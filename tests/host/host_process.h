// Runs the real sorvanta executable as a user would, with its output
// captured.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>

#include <string>
#include <vector>

namespace sorvanta::test {

struct HostResult {
    int exitCode = -1;     // when it exited
    int killedBy = 0;      // the signal, when one ended it
    std::string out;
    std::string err;
};

// Changes to the inherited environment: "NAME=VALUE" sets, "NAME" removes.
using EnvironmentChanges = std::vector<std::string>;

// What the child gets besides its arguments and environment.
struct ChildSetup {
    std::string standardInput = "/dev/null";  // a path to open for reading
    std::string standardOutput;               // a path to write to instead of the capture
    std::optional<rlim_t> fileSizeLimit;      // RLIMIT_FSIZE, in bytes
    std::optional<uid_t> user;                // runs as this user and group id
    std::string executable;                   // another copy of the program, when not empty
};

class HostProcess {
public:
    // Starts the executable with `arguments` in the current directory.
    HostProcess(const std::vector<std::string>& arguments, const EnvironmentChanges& environment = {},
                const ChildSetup& setup = {});
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    pid_t Pid() const { return pid_; }
    HostResult Wait();

private:
    std::string captureDirectory_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

HostResult RunHost(const std::vector<std::string>& arguments, const EnvironmentChanges& environment = {},
                   const ChildSetup& setup = {});

} // namespace sorvanta::test
