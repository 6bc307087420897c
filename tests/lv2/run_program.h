// Runs another program to its end, as a user would from a shell.
#pragma once

#include <string>
#include <vector>

namespace sorvanta::testing {

struct ProgramResult {
    int exitCode = -1; // -1 when it did not exit by itself
    std::string err;   // its standard error
};

// Runs `arguments` (the program found on PATH) with `environment` ("NAME=VALUE")
// added to this process's, standard input from /dev/null and standard output
// discarded.
ProgramResult RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

} // namespace sorvanta::testing
