// What the user asked for, parsed from argv. The options are a table (see
// command_line.cpp), so a new option is one row there plus a field here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/sample_encoding.h"

namespace sorvanta::host {

enum class Command { Process, Info, Help, Version };

struct Options {
    Command command = Command::Process;  // --help and --version replace it
    std::string input;   // process: IN
    std::string output;  // process: OUT
    std::optional<std::string> pluginPath;    // --plugin
    bool stereo = false;                      // --stereo
    std::optional<SampleEncoding> encoding;   // --encoding
    bool quiet = false;                       // --quiet
};

// Parses the arguments after the program name. Options may stand before,
// between or after the operands; "--" ends them. Throws UsageError.
Options ParseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string UsageText();

} // namespace sorvanta::host
