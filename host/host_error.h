// The two ways a run of the host fails, each carrying the text of its
// one-line message; main() turns them into exit statuses.
#pragma once

#include <stdexcept>
#include <string>

namespace sorvanta::host {

// The command line itself is wrong: the user is pointed at --help.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& problem) : std::runtime_error(problem) {}
};

// Something named on the command line cannot be used: a file, a directory
// or the plug-in. `what()` reads "SUBJECT: PROBLEM".
class HostError : public std::runtime_error {
public:
    HostError(const std::string& subject, const std::string& problem)
        : std::runtime_error(subject + ": " + problem)
    {
    }
};

} // namespace sorvanta::host
