#include "tests/host/host_process.h"

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace sorvanta::test {
namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes)
{
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string current = *entry;
        bool replaced = false;
        for (const auto& change : changes) replaced = replaced || nameOf(change) == nameOf(current);
        if (!replaced) result.push_back(current);
    }
    for (const auto& change : changes) {
        if (change.find('=') != std::string::npos) result.push_back(change);
    }
    return result;
}

// Whether `user` may run the program and load the plug-in where they were
// built: a build tree below a directory that only its owner may enter (as
// mktemp -d makes) cannot be run by anyone else.
bool UserCanRunTheHost(uid_t user)
{
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start a process to check the test user");
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(2);
        _exit(access(SORVANTA_HOST_EXECUTABLE, X_OK) == 0 && access(SORVANTA_PLUGIN_FILE, R_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program and the plug-in beside it, copied into `directory` for a
// user who cannot reach the build tree; an environment that names the
// built plug-in is pointed at the copy. Returns the program's path.
std::string CopyOfTheHostIn(const std::string& directory, std::vector<std::string>& environment)
{
    namespace fs = std::filesystem;
    const fs::path program = fs::path(directory) / fs::path(SORVANTA_HOST_EXECUTABLE).filename();
    const fs::path plugin = fs::path(directory) / fs::path(SORVANTA_PLUGIN_FILE).filename();
    fs::copy_file(SORVANTA_HOST_EXECUTABLE, program);
    fs::copy_file(SORVANTA_PLUGIN_FILE, plugin);
    for (auto& entry : environment) {
        if (entry == std::string("SORVANTA_PLUGIN=") + SORVANTA_PLUGIN_FILE) entry = "SORVANTA_PLUGIN=" + plugin.string();
    }
    return program.string();
}

} // namespace

HostProcess::HostProcess(const std::vector<std::string>& arguments, const EnvironmentChanges& environment,
                         const ChildSetup& setup)
{
    // Captured output goes to files outside the directories under test.
    std::string pattern = (std::filesystem::temp_directory_path() / "sorvanta-capture-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a capture directory");
    captureDirectory_ = pattern;

    std::vector<std::string> envp = ChangedEnvironment(environment);
    const bool dropUser = setup.user.has_value();
    std::string program = setup.executable.empty() ? SORVANTA_HOST_EXECUTABLE : setup.executable;
    if (dropUser && setup.executable.empty() && !UserCanRunTheHost(*setup.user)) {
        program = CopyOfTheHostIn(captureDirectory_, envp);
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    for (auto& argument : argv) argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (auto& entry : envp) envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);
    const std::string outPath = captureDirectory_ + "/out";
    const std::string errPath = captureDirectory_ + "/err";
    if (dropUser && chown(captureDirectory_.c_str(), *setup.user, *setup.user) != 0) {
        throw std::runtime_error("cannot hand the capture directory to the test user");
    }

    // Only async-signal-safe calls between fork and exec.
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
    if (pid_ > 0) return;

    const auto redirect = [](const char* path, int flags, int target) {
        const int fd = open(path, flags, 0600);
        if (fd < 0 || dup2(fd, target) < 0) _exit(127);
        close(fd);
    };
    redirect(setup.standardInput.c_str(), O_RDONLY, STDIN_FILENO);
    // Signals start with their default actions whatever the test runner
    // ignores, so that a test can stop the host with one.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) signal(signalNumber, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A test that kills the host with SIGQUIT wants no core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (setup.fileSizeLimit) {
        const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (dropUser && (setgroups(0, nullptr) != 0 || setgid(*setup.user) != 0 || setuid(*setup.user) != 0)) _exit(127);
    // The captured output is opened last: under a file-size limit, and
    // as the user the host runs as.
    redirect(setup.standardOutput.empty() ? outPath.c_str() : setup.standardOutput.c_str(),
             O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    redirect(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, STDERR_FILENO);
    execve(argvPointers[0], argvPointers.data(), envPointers.data());
    _exit(127);
}

HostProcess::~HostProcess()
{
    if (!waited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(captureDirectory_, ignored);
}

HostResult HostProcess::Wait()
{
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    HostResult result;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.killedBy = WTERMSIG(status);
    result.out = ReadAll(captureDirectory_ + "/out");
    result.err = ReadAll(captureDirectory_ + "/err");
    return result;
}

HostResult RunHost(const std::vector<std::string>& arguments, const EnvironmentChanges& environment,
                   const ChildSetup& setup)
{
    HostProcess process(arguments, environment, setup);
    return process.Wait();
}

} // namespace sorvanta::test
