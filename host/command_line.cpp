/*
 * Turns the argument list into an Options value and builds the help text, both from the same two
 * constant tables of options and commands. Parsing goes left to right: an option is looked up and
 * applied at once through its row's function, while operands are collected for later. Only after
 * the last argument is the first operand matched to a command and the number of the rest checked.
 * Bad input leaves as a UsageError.
 */
#include "host/command_line.h"

#include <array>
#include <cstddef>

#include "host/host_error.h"

namespace sorvanta::host {
namespace {

// One row per option: parsing and --help both read this table.
struct OptionRow {
    const char* longName;   // without the leading "--"
    char shortName;         // '\0' when there is none
    const char* valueName;  // null for a flag
    const char* help;
    // Flags get an empty string as value; a function may throw to reject what it is given.
    void (*apply)(Options& options, const std::string& value);
};

// A name that yields no encoding becomes a UsageError listing the choices, so an empty encoding in
// the result means the option was not given.
void ApplyEncoding(Options& options, const std::string& value)
{
    options.encoding = ParseSampleEncoding(value);
    if (!options.encoding) {
        throw UsageError("unknown encoding '" + value + "' (choose from " + SampleEncodingNames() + ")");
    }
}

// Keep the count equal to the rows: one too high leaves a zeroed row, whose null longName FindLong
// would then compare as a string.
const std::array<OptionRow, 6> kOptions{{
    {"stereo", '\0', nullptr,
     "widen a mono IN into a stereo OUT",
     [](Options& o, const std::string&) { o.stereo = true; }},
    {"encoding", '\0', "NAME",
     "OUT's sample format: pcm8, pcm16, pcm24, pcm32,\n"
     "float or double (default: IN's)",
     ApplyEncoding},
    {"plugin", '\0', "PATH",
     "the plug-in library to load (default:\n"
     "$SORVANTA_PLUGIN, else the one beside this program)",
     [](Options& o, const std::string& value) { o.pluginPath = value; }},
    {"quiet", 'q', nullptr, "print nothing but errors",
     [](Options& o, const std::string&) { o.quiet = true; }},
    {"help", 'h', nullptr, "show this help and exit",
     [](Options& o, const std::string&) { o.command = Command::Help; }},
    {"version", '\0', nullptr, "show the program's version and exit",
     [](Options& o, const std::string&) { o.command = Command::Version; }},
}};

struct CommandRow {
    const char* name;
    Command command;
    std::size_t operandCount;
    const char* operands;
    const char* summary;
};

// A command that takes operands also needs its own branch at the end of ParseCommandLine, which
// copies them into Options for Process alone.
const std::array<CommandRow, 2> kCommands{{
    {"process", Command::Process, 2, "IN OUT", "widen the stereo image of IN and write the result to OUT"},
    {"info", Command::Info, 0, "", "show what the plug-in reports about itself"},
}};

const OptionRow* FindLong(const std::string& name)
{
    for (const auto& row : kOptions) {
        if (name == row.longName) return &row;
    }
    return nullptr;
}

const OptionRow* FindShort(char name)
{
    for (const auto& row : kOptions) {
        if (row.shortName != '\0' && name == row.shortName) return &row;
    }
    return nullptr;
}

std::string Spelling(const OptionRow& row) { return std::string("--") + row.longName; }

} // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> operands;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument and a lone "-" count as operands, as does anything after "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }

        const OptionRow* row = nullptr;
        std::optional<std::string> inlineValue;
        if (argument[1] == '-') {
            const auto equals = argument.find('=');
            // In "--encoding=pcm16" the '=' is at index 10, so the eight characters from index 2
            // give "encoding". The first '=' splits, so a value may itself contain one.
            const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (equals != std::string::npos) inlineValue = argument.substr(equals + 1);
            row = FindLong(name);
        } else if (argument.size() == 2) {
            // Short options cannot be joined: "-qh" leaves row null and is reported as unknown.
            row = FindShort(argument[1]);
        }
        if (row == nullptr) throw UsageError("unknown option '" + argument + "'");

        std::string value;
        if (row->valueName != nullptr) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < arguments.size()) {
                // Takes the next argument as it stands, even one starting with '-', and moves i
                // past it so that the loop does not parse it again.
                value = arguments[++i];
            } else {
                throw UsageError("option '" + Spelling(*row) + "' needs a value");
            }
        } else if (inlineValue) {
            throw UsageError("option '" + Spelling(*row) + "' takes no value");
        }
        // A repeated option overwrites its earlier value. The command is still the default Process
        // before this call, so any other value after it means --help or --version was applied.
        row->apply(options, value);
        // Asking for help or the version succeeds whatever else is wrong.
        if (options.command != Command::Process) return options;
    }

    if (operands.empty()) throw UsageError("no command given");
    const CommandRow* command = nullptr;
    for (const auto& row : kCommands) {
        if (operands[0] == row.name) command = &row;
    }
    if (command == nullptr) throw UsageError("unknown command '" + operands[0] + "'");
    if (operands.size() - 1 != command->operandCount) {
        throw UsageError(std::string("wrong number of operands: usage is 'sorvanta ") + command->name +
                         (command->operandCount > 0 ? " " : "") + command->operands + "'");
    }

    options.command = command->command;
    if (command->command == Command::Process) {
        options.input = operands[1];
        options.output = operands[2];
    }
    return options;
}

std::string UsageText()
{
    std::string text = "Usage:\n";
    for (const auto& command : kCommands) {
        text += std::string("  sorvanta [OPTION]... ") + command.name + (command.operandCount > 0 ? " " : "") +
                command.operands + "\n";
    }
    text += "\nCommands:\n";
    for (const auto& command : kCommands) {
        std::string head = std::string("  ") + command.name;
        // Resizing also cuts a longer head, so a command name needs to stay within nine characters
        // to keep a space before its summary.
        head.resize(12, ' ');
        text += head + command.summary + "\n";
    }
    text += "\nOptions:\n";
    for (const auto& row : kOptions) {
        std::string head = row.shortName != '\0' ? std::string("  -") + row.shortName + ", " : std::string("      ");
        head += Spelling(row);
        if (row.valueName != nullptr) head += std::string(" ") + row.valueName;
        // The longest head now, "--encoding NAME" after six characters of indent, takes 21 of the
        // 24.
        head.resize(24, ' ');
        // A help text runs on over several lines at the same indent.
        std::string help = row.help;
        // The search resumes in the inserted spaces, which hold no newline, so each line break is
        // indented once.
        for (auto newline = help.find('\n'); newline != std::string::npos; newline = help.find('\n', newline + 1)) {
            help.insert(newline + 1, std::string(24, ' '));
        }
        text += head + help + "\n";
    }
    text +=
        "\n"
        "IN may be any mono or stereo file libsndfile reads (WAV, FLAC, AIFF, Ogg...).\n"
        "A mono IN passes through unchanged unless --stereo is given. OUT gets the\n"
        "container its extension names (.wav .flac .aiff .ogg ...), else IN's, and IN's\n"
        "sample rate and sample format unless --encoding says otherwise. OUT appears\n"
        "only once it is complete, and may be IN itself.\n";
    return text;
}

} // namespace sorvanta::host
