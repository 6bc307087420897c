// The plainest command lines, read without building the whole parser:
// `process IN OUT` with nothing but -q or --quiet around it, as scripts
// run it on file after file. CLI11 builds a parser of every option for
// each run and compares every option's names with those of all the
// options before it, in any letter case, lowering each character
// through the locale: some 0.7 ms, where all of a run on a short file
// takes a few milliseconds. Any other line (another option or command,
// another letter case, an operand that could read as an option or a
// command, the wrong number of operands) goes to the full parser, which
// reads these lines the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/cli/command_line.h"

namespace sorvanta::host {

// The options of such a line, or nothing for any other.
std::optional<Options> ParsePlainCommandLine(const std::vector<std::string>& arguments);

} // namespace sorvanta::host
