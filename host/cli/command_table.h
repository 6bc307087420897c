// The commands: one row each, with what its help and its usage errors say.
// A new command is a row here, a case in Command and a Run function in
// commands.h.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "host/cli/command_line.h"

namespace sorvanta::host {

struct CommandRow {
    const char* name;
    Command command;
    const char* summary;              // a line of the command list
    std::vector<const char*> usages;  // the operands of each form
    bool takesOptions;                // of its own, beyond --help and --quiet
    const char* details;              // the end of its own help
};

extern const std::array<CommandRow, 6> kCommands;

// The row of a command's name, in any letter case; null for none.
const CommandRow* RowNamed(const std::string& name);

const CommandRow& RowOf(Command command);

// "  sorvanta [OPTION]... process IN OUT\n", one line per form.
std::string UsageLines(const CommandRow& row);

// The summary as a sentence: "Widen the stereo image of IN ... OUT.\n"
std::string SummarySentence(const CommandRow& row);

// "wrong number of operands: usage is 'sorvanta process IN OUT' or ..."
std::string WrongOperands(const CommandRow& row);

// "'process' and 'analyze'"
std::string CommandList(const std::vector<Command>& commands);

} // namespace sorvanta::host
