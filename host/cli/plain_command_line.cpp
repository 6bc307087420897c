#include "host/cli/plain_command_line.h"

#include "host/cli/command_table.h"

namespace sorvanta::host {
namespace {

bool IsQuietFlag(const std::string& argument) { return argument == "-q" || argument == "--quiet"; }

// Standard input or output, or a name that no parser reads as an option
// or a command. An empty operand is refused, in the full parser's words.
bool IsPlainOperand(const std::string& operand)
{
    if (operand.empty()) return false;
    if (operand.front() == '-') return operand == "-";
    return RowNamed(operand) == nullptr;
}

} // namespace

std::optional<Options> ParsePlainCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    bool commandSeen = false;
    std::vector<std::string> operands;
    for (const std::string& argument : arguments) {
        if (IsQuietFlag(argument)) {
            options.quiet = true;
        } else if (!commandSeen) {
            if (argument != "process") return std::nullopt;
            commandSeen = true;
        } else if (IsPlainOperand(argument)) {
            operands.push_back(argument);
        } else {
            return std::nullopt;
        }
    }
    if (!commandSeen || operands.size() != 2) return std::nullopt;
    options.command = Command::Process;
    options.input = operands[0];
    options.output = operands[1];
    return options;
}

} // namespace sorvanta::host
