// What the user asked for, parsed from argv with CLI11 (see
// command_line.cpp): a new option is a field here and one add_option call
// in the group it belongs to there; a new command is a row of kCommands.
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
// between or after the command and its operands; "--" ends them. --help
// and --version win over everything else wrong on the line. Throws
// UsageError.
Options ParseCommandLine(const std::vector<std::string>& arguments);

// The text --help prints.
std::string UsageText();

} // namespace sorvanta::host
