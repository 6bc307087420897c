/*
 * Holds the fixed table of commands and builds usage lines, summaries and operand errors from its
 * rows. A lookup goes from a typed name or a Command value to a row, and the text builders then
 * join that row's strings. Layout is split between the two sides: the rows carry some spaces and
 * line breaks, which the builders rely on or replace.
 */
#include "host/cli/command_table.h"

#include <cctype>

#include "host/cli/option_values.h"

namespace sorvanta::host {

// Each usage starts with its own space because the builders append it straight after the name. A
// command without operands still needs one empty usage, since UsageLines prints one line per entry
// and would print none for an empty list.
const std::array<CommandRow, 6> kCommands{{
    {"process", Command::Process, "widen the stereo image of IN and write the result to OUT",
     {" IN OUT", " -o DIR IN..."}, true,
     "IN may be any mono or stereo file libsndfile reads (WAV, FLAC, AIFF, Ogg...).\n"
     "A mono IN passes through unchanged unless --stereo is given. OUT gets the\n"
     "container its extension names (.wav .flac .aiff .ogg ...), else -t's, else IN's,\n"
     "and IN's sample rate and sample format unless --encoding says otherwise. OUT\n"
     "appears only once it is complete, and may be IN itself. '-' as IN or OUT stands\n"
     "for standard input or output. Unless --quiet, process prints the figures of IN\n"
     "and OUT and warns of clipping, of input that cancels in mono and of input so\n"
     "wide that widening narrows it. With -o, a failed file is reported and the\n"
     "others carry on; the exit status says whether any failed."},
    {"analyze", Command::Analyze, "print the stereo figures of FILE", {" FILE"}, true,
     "The figures go to standard output: phase correlation, its worst 400 ms window,\n"
     "side-to-mid ratio, balance, mono fold-down change, sample peak, clipped samples,\n"
     "integrated loudness and true peak. '-' as FILE stands for standard input."},
    {"preset", Command::Preset, "show the parameters the options give; save them\nwith --save-preset", {""}, true,
     "The parameters go to standard output as the plug-in holds and saves them, with\n"
     "the value given where that differs."},
    {"info", Command::Info, "show what the plug-in reports about itself", {""}, true, ""},
    {"formats", Command::Formats, "list the containers and encodings this build\ncan write", {""}, false,
     "OUT's extension, or -t TYPE, chooses the container; --encoding chooses among\n"
     "the encodings it names, and the others are written when IN has them."},
    {"help", Command::Help, "show the help of every command, or of COMMAND", {" [COMMAND]"}, false, ""},
}};

const CommandRow* RowNamed(const std::string& name)
{
    // Only the given name is lowered, so a row whose name held a capital letter could not be
    // found.
    for (const CommandRow& row : kCommands) {
        if (InLowerCase(name) == row.name) return &row;
    }
    return nullptr;
}

const CommandRow& RowOf(Command command)
{
    for (const CommandRow& row : kCommands) {
        if (row.command == command) return row;
    }
    // Command::Version has no row and ends here with the first one, process; reordering the table
    // changes this result.
    return kCommands.front();
}

std::string UsageLines(const CommandRow& row)
{
    std::string lines;
    for (const char* operands : row.usages) {
        lines += std::string("  sorvanta ") + (row.takesOptions ? "[OPTION]... " : "") + row.name + operands + "\n";
    }
    return lines;
}

std::string SummarySentence(const CommandRow& row)
{
    std::string summary = row.summary;
    // The line breaks in a summary serve the command list; in a sentence they become spaces, as in
    // "encodings this build can write".
    for (char& c : summary) c = c == '\n' ? ' ' : c;
    // Needs a summary that is not empty. The cast matters because toupper is undefined for
    // negative char values.
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    return summary + ".\n";
}

std::string WrongOperands(const CommandRow& row)
{
    std::string usage;
    for (const char* operands : row.usages) {
        usage += std::string(usage.empty() ? "" : " or ") + "'sorvanta " + row.name + operands + "'";
    }
    return "wrong number of operands: usage is " + usage;
}

std::string CommandList(const std::vector<Command>& commands)
{
    std::string list;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // The last name is joined with "and", the earlier ones with commas: three commands give
        // "'process', 'analyze' and 'preset'", and one gives only its quoted name.
        if (i > 0) list += i + 1 == commands.size() ? " and " : ", ";
        list += std::string("'") + RowOf(commands[i]).name + "'";
    }
    return list;
}

} // namespace sorvanta::host
