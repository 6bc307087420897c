/*
 * Starts a program with posix_spawnp, waits for it to end and returns its exit code with what it
 * wrote to standard error. That output goes to a temporary file rather than a pipe, so a child
 * with much to say cannot block on a full pipe while the parent waits. The argument and
 * environment arrays point into strings held by the call itself, which outlive the spawn.
 */
#include "tests/lv2/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace sorvanta::testing {

ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    entries.insert(entries.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::FILE* const errFile = std::tmpfile();
    if (errFile == nullptr) throw std::runtime_error("no temporary file for standard error");
    const int errFd = fileno(errFile);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    ProgramResult result;
    if (spawned == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal has no exit code, so the result keeps its -1.
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    } else {
        result.err = arguments[0] + ": cannot be started";
    }
    // The child wrote through a duplicate of this descriptor, which shares the file position, so
    // reading has to start over from the beginning.
    std::rewind(errFile);
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, errFile)) > 0;) result.err.append(chunk, got);
    std::fclose(errFile);
    return result;
}

} // namespace sorvanta::testing
