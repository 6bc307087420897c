// The two ways a run of the host fails, each carrying the text of its
// one-line message; main() turns them into exit statuses.
#pragma once

#include <stdexcept>
#include <string>

#include "host/message_text.h"

namespace sorvanta::host {

// The command line itself is wrong: the user is pointed at --help.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& problem) : std::runtime_error(problem) {}
};

// Something named on the command line cannot be used: a file, a directory
// or the plug-in. `what()` reads "SUBJECT: PROBLEM", the subject as
// ShownName() shows it, so that no file name breaks the line.
class HostError : public std::runtime_error {
public:
    HostError(const std::string& subject, const std::string& problem)
        : std::runtime_error(ShownName(subject) + ": " + problem)
    {
    }
};

} // namespace sorvanta::host
