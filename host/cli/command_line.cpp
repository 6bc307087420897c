#include "host/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <array>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>

#include "host/cli/option_values.h"
#include "host/cli/parameter_options.h"
#include "host/files/output_format.h"
#include "host/host_error.h"
#include "host/presets/presets.h"

namespace sorvanta::host {
namespace {

// Option texts wrap at this width, beside their 27-column names.
constexpr std::size_t kHelpWidth = 48;

// Help in the layout this program has always printed: one usage line per
// command, "-q, --quiet" spellings, and option texts that run on over
// several lines at one indent. Given a command, the help of that command
// alone.
class HelpLayout : public CLI::Formatter {
public:
    explicit HelpLayout(std::string only = {}) : only_(std::move(only))
    {
        column_width(27);
    }

    std::string make_usage(const CLI::App* app, std::string) const override
    {
        std::string text = "Usage:\n";
        for (const CLI::App* command : app->get_subcommands({})) {
            if (!only_.empty() && command->get_name() != only_) continue;
            text += UsageLines(*command);
        }
        if (!only_.empty()) text += "\n" + Summary(only_) + "\n";
        return text;
    }

    std::string make_description(const CLI::App*) const override { return ""; }

    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override
    {
        return only_.empty() ? CLI::Formatter::make_subcommands(app, mode) : "";
    }

    std::string make_option_name(const CLI::Option* option, bool positional) const override
    {
        if (positional) return CLI::Formatter::make_option_name(option, positional);
        std::string names;
        for (const auto& name : option->get_snames()) names += "-" + name + ", ";
        if (option->get_snames().empty()) names = "    ";
        for (const auto& name : option->get_lnames()) names += "--" + name + ", ";
        return names.substr(0, names.size() - 2);
    }

    // The usage lines say everything about the operands.
    std::string make_positionals(const CLI::App*) const override { return ""; }

    // Each way of giving the command its operands, from its row.
    static std::string UsageLines(const CLI::App& command);
    // The command's summary as a sentence.
    static std::string Summary(const std::string& command);

private:
    std::string only_;
};

// The commands in which each option does something; options not listed
// (--help, --version, --quiet) do something in every command.
using OptionUses = std::map<CLI::Option*, std::vector<Command>>;

// --- options shared by every command -------------------------------------
// New options join a group here (or a group of their own), with the
// commands they serve; the help lists the groups in the order they are
// first used.

void AddOutputOptions(CLI::App& app, Options& options, OptionUses& uses)
{
    uses[app.add_flag("--stereo", options.stereo, "widen a mono IN into a stereo OUT")->group("Output")] = {
        Command::Process};
    uses[app.add_option_function<std::string>(
                "--encoding", [&options](const std::string& value) { options.encoding = ParseEncodingName(value); },
                "OUT's sample format: pcm8, pcm16, pcm24, pcm32,\nfloat or double (default: IN's)")
             ->option_text("NAME")
             ->group("Output")] = {Command::Process};
    uses[app.add_option_function<std::string>(
                "-t,--type", [&options](const std::string& value) { options.type = ParseTypeName(value); },
                "OUT's container where OUT is '-' or has no\nextension: wav, flac, ogg, mp3 ... (all: see\n'sorvanta "
                "formats')")
             ->option_text("TYPE")
             ->group("Output")] = {Command::Process};
    uses[app.add_option_function<std::string>(
                "--compression",
                [&options](const std::string& value) { options.compression = ParseCompressionLevel(value); },
                "FLAC, Ogg and MP3: from 0 (fastest; best\nquality) to 1 (smallest); default: libsndfile's")
             ->option_text("LEVEL")
             ->group("Output")] = {Command::Process};
    uses[app.add_flag("--dither", options.dither,
                      "add triangular dither when OUT has fewer bits\nper sample than IN")
             ->group("Output")] = {Command::Process};
}

// The parameters by the names presets store them under (in any letter
// case) and in the settings window's units and ranges, all from the table.
void AddParameterOptions(CLI::App& app, Options& options, OptionUses& uses)
{
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const ParameterSpec& spec = kParameterTable[i];
        if (spec.option == nullptr || !IsAdjustable(spec)) continue;
        std::string names;
        for (const std::string& spelling : OptionSpellings(spec)) names += (names.empty() ? "" : ",") + spelling;
        uses[app.add_option_function<std::string>(
                    names,
                    [&options, i](const std::string& value) {
                        options.parameters[i] = ParseParameterValue(value, kParameterTable[i]);
                    },
                    Wrapped(OptionMeaning(spec), kHelpWidth))
                 ->option_text(ValueName(spec))
                 ->group("Parameters (override the preset's)")] = {Command::Process, Command::Preset};
    }
}

void AddPresetOptions(CLI::App& app, Options& options, OptionUses& uses)
{
    const auto text = [](std::optional<std::string>& field) {
        return [&field](const std::string& value) { field = value; };
    };
    const char* group = "Presets";
    uses[app.add_option_function<std::string>("--preset", text(options.presetFile),
                                              "start from the preset in FILE, an INI (.ini)\nor XML (.xml) preset file")
             ->option_text("FILE")
             ->group(group)] = {Command::Process, Command::Preset};
    uses[app.add_option_function<std::string>("--section", text(options.section),
                                              "the section of an INI preset to read; needed\nwhen FILE holds several")
             ->option_text("NAME")
             ->group(group)] = {Command::Process, Command::Preset};
    uses[app.add_option_function<std::string>(
                "--save-preset", text(options.savePresetFile),
                "preset: also write the parameters to FILE\n(.ini: into one section; .xml: the whole file)")
             ->option_text("FILE")
             ->group(group)] = {Command::Preset};
    uses[app.add_option_function<std::string>("--save-section", text(options.saveSection),
                                              "the section of an INI file to write\n(default: --section's)")
             ->option_text("NAME")
             ->group(group)] = {Command::Preset};
}

void AddFigureOptions(CLI::App& app, Options& options, OptionUses& uses)
{
    uses[app.add_option_function<std::string>(
                "--report", [&options](const std::string& path) { options.reportPath = path; },
                "write the figures of IN and OUT (or of FILE)\nas JSON")
             ->option_text("FILE.json")
             ->group("Figures")] = {Command::Process, Command::Analyze};
    uses[app.add_option_function<std::string>(
                "--plot", [&options](const std::string& path) { options.plotPath = path; },
                "draw IN and OUT (or FILE) as a PNG picture:\ngoniometer and correlation over time")
             ->option_text("FILE.png")
             ->group("Figures")] = {Command::Process, Command::Analyze};
    uses[app.add_flag("--loudness", options.loudness,
                      "process: also measure integrated loudness and\ntrue peak, and show them in the summary\n(several "
                      "times slower)")
             ->group("Figures")] = {Command::Process};
}

void AddBatchOptions(CLI::App& app, Options& options, OptionUses& uses)
{
    uses[app.add_option_function<std::string>(
                "-o,--output-dir", [&options](const std::string& path) { options.outputDirectory = path; },
                "process every IN into DIR, under IN's name\nplus --suffix")
             ->option_text("DIR")
             ->group("Batch")] = {Command::Process};
    uses[app.add_option("--suffix", options.suffix, "added to each name before its extension\n(default: none)")
             ->option_text("TEXT")
             ->group("Batch")] = {Command::Process};
    uses[app.add_option_function<std::string>(
                "-j,--jobs", [&options](const std::string& value) { options.jobs = ParseJobCount(value); },
                "files processed at once, 1 to " + std::to_string(kMaxJobs) + "\n(default: one per core)")
             ->option_text("N")
             ->group("Batch")] = {Command::Process};
}

void AddGeneralOptions(CLI::App& app, Options& options, OptionUses& uses)
{
    uses[app.add_option_function<std::string>(
                "--plugin", [&options](const std::string& path) { options.pluginPath = path; },
                "the plug-in library to load (default:\n$SORVANTA_PLUGIN, else the one beside this program)")
             ->option_text("PATH")
             ->group("General")] = {Command::Process, Command::Preset, Command::Info};
    app.add_flag("-q,--quiet", options.quiet, "print nothing but errors")->group("General");
    app.set_help_flag("-h,--help", "show this help and exit")->group("General");
    app.set_version_flag("--version", std::string(), "show the program's version and exit")->group("General");
}

// --- commands -------------------------------------------------------------

struct CommandRow {
    const char* name;
    Command command;
    const char* summary;
    std::vector<const char*> usages;  // the operands of each form
    void (*addOperands)(CLI::App& command, std::vector<std::string>& operands);
    const char* details;  // the end of its own help
};

void AnyOperands(CLI::App& command, std::vector<std::string>& operands) { command.add_option("FILE", operands); }
void NoOperands(CLI::App&, std::vector<std::string>&) {}

const std::array<CommandRow, 6> kCommands{{
    {"process", Command::Process, "widen the stereo image of IN and write the result to OUT",
     {" IN OUT", " -o DIR IN..."}, AnyOperands,
     "IN may be any mono or stereo file libsndfile reads (WAV, FLAC, AIFF, Ogg...).\n"
     "A mono IN passes through unchanged unless --stereo is given. OUT gets the\n"
     "container its extension names (.wav .flac .aiff .ogg ...), else -t's, else IN's,\n"
     "and IN's sample rate and sample format unless --encoding says otherwise. OUT\n"
     "appears only once it is complete, and may be IN itself. '-' as IN or OUT stands\n"
     "for standard input or output. Unless --quiet, process prints the figures of IN\n"
     "and OUT and warns of clipping, of input that cancels in mono and of input so\n"
     "wide that widening narrows it. With -o, a failed file is reported and the\n"
     "others carry on; the exit status says whether any failed."},
    {"analyze", Command::Analyze, "print the stereo figures of FILE", {" FILE"}, AnyOperands,
     "The figures go to standard output: phase correlation, its worst 400 ms window,\n"
     "side-to-mid ratio, balance, mono fold-down change, sample peak, clipped samples,\n"
     "integrated loudness and true peak. '-' as FILE stands for standard input."},
    {"preset", Command::Preset, "show the parameters the options give; save them\nwith --save-preset", {""},
     NoOperands,
     "The parameters go to standard output as the plug-in holds and saves them, with\n"
     "the value given where that differs."},
    {"info", Command::Info, "show what the plug-in reports about itself", {""}, NoOperands, ""},
    {"formats", Command::Formats, "list the containers and encodings this build\ncan write", {""}, NoOperands,
     "OUT's extension, or -t TYPE, chooses the container; --encoding chooses among\n"
     "the encodings it names, and the others are written when IN has them."},
    {"help", Command::Help, "show the help of every command, or of COMMAND", {" [COMMAND]"},
     // Required, so that CLI11 takes a command's name after it as the topic
     // rather than as that command; none is as good as one (see below).
     [](CLI::App& command, std::vector<std::string>& operands) {
         command.add_option("COMMAND", operands)->required();
     },
     ""},
}};

const CommandRow* RowNamed(const std::string& name)
{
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
    return kCommands.front();
}

struct CommandLine {
    std::unique_ptr<CLI::App> app;
    OptionUses uses;
};

CommandLine BuildCommandLine(Options& options, std::vector<std::string>& operands, const CommandRow* only = nullptr)
{
    CommandLine line;
    line.app = std::make_unique<CLI::App>("", "sorvanta");
    CLI::App& app = *line.app;
    app.formatter(std::make_shared<HelpLayout>(only != nullptr ? only->name : ""));
    // Leftovers are turned into this program's own messages below.
    app.allow_extras();
    // As usual on the command line, an option given twice takes the later
    // value, so that a script's defaults can be overridden by appending.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Names match in any letter case, as the parameters' stored names
    // always have: options, commands and the values that are names.
    app.option_defaults()->ignore_case();
    app.ignore_case();
    // A flag takes no value: --stereo=false would read as the flag given.
    app.option_defaults()->disable_flag_override();
    AddOutputOptions(app, options, line.uses);
    AddParameterOptions(app, options, line.uses);
    AddPresetOptions(app, options, line.uses);
    AddFigureOptions(app, options, line.uses);
    AddBatchOptions(app, options, line.uses);
    AddGeneralOptions(app, options, line.uses);
    for (const CommandRow& row : kCommands) {
        CLI::App* command = app.add_subcommand(row.name, row.summary);
        // Options may stand before, between or after the operands, and
        // --help anywhere shows the whole help.
        command->fallthrough();
        command->set_help_flag();
        command->group("Commands");
        row.addOperands(*command, operands);
    }
    if (only != nullptr) {
        app.footer(only->details);
        return line;
    }
    app.footer(
        "IN may be any mono or stereo file libsndfile reads (WAV, FLAC, AIFF, Ogg...).\n"
        "A mono IN passes through unchanged unless --stereo is given. OUT gets the\n"
        "container its extension names (.wav .flac .aiff .ogg ...), else -t's, else IN's,\n"
        "and IN's sample rate and sample format unless --encoding says otherwise. OUT\n"
        "appears only once it is complete, and may be IN itself. '-' as IN or OUT stands\n"
        "for standard input or output. Unless --quiet, process prints the figures of IN\n"
        "and OUT and warns of clipping, of input that cancels in mono and of input so\n"
        "wide that widening narrows it. Integrated loudness and true peak, slow to\n"
        "measure, are in analyze, in --report and, with --loudness, in the summary.\n"
        "With -o, a failed file is reported and the others carry on; the exit status\n"
        "says whether any failed. 'sorvanta help COMMAND' shows one command's options.");
    return line;
}

const CommandRow* ChosenCommand(const CLI::App& app)
{
    for (const CommandRow& row : kCommands) {
        if (app.got_subcommand(row.name)) return &row;
    }
    return nullptr;
}

std::string WrongOperands(const CommandRow& row)
{
    std::string usage;
    for (const char* operands : row.usages) {
        usage += std::string(usage.empty() ? "" : " or ") + "'sorvanta " + row.name + operands + "'";
    }
    return "wrong number of operands: usage is " + usage;
}

// "'process' and 'analyze'"
std::string CommandList(const std::vector<Command>& commands)
{
    std::string list;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (i > 0) list += i + 1 == commands.size() ? " and " : ", ";
        list += std::string("'") + RowOf(commands[i]).name + "'";
    }
    return list;
}

// An option given in a command where it does nothing is refused rather
// than silently ignored: the user meant something by it.
void RefuseOptionsOfOtherCommands(const CommandLine& line, const CommandRow& row)
{
    for (CLI::Option* option : line.app->get_options()) {
        const auto used = line.uses.find(option);
        if (used == line.uses.end() || option->count() == 0) continue;
        const std::vector<Command>& commands = used->second;
        if (std::find(commands.begin(), commands.end(), row.command) != commands.end()) continue;
        throw UsageError(option->get_name() + " does nothing with '" + row.name + "' (it is for " +
                         CommandList(commands) + ")");
    }
}

bool IsIniName(const std::string& path)
{
    try {
        return PresetFormatOf(path) == PresetFormat::Ini;
    } catch (const HostError&) {
        return false;  // the command says what is wrong with the name
    }
}

// Options that serve only together with another.
void RefuseOptionsOutOfContext(const CLI::App& app, const Options& options, const CommandRow& row)
{
    for (const auto& [name, path] : {std::pair{"--preset", &options.presetFile},
                                     std::pair{"--save-preset", &options.savePresetFile},
                                     std::pair{"--report", &options.reportPath}, std::pair{"--plot", &options.plotPath},
                                     std::pair{"--output-dir", &options.outputDirectory},
                                     std::pair{"--plugin", &options.pluginPath}}) {
        if (*path && (*path)->empty()) throw UsageError(std::string("option '") + name + "' needs a file name, not ''");
    }
    const bool batch = options.outputDirectory.has_value();
    if (!batch) {
        if (app.count("--suffix") > 0) throw UsageError("--suffix names a batch's files; it needs --output-dir");
        if (app.count("--jobs") > 0) throw UsageError("-j runs a batch's files at once; it needs --output-dir");
    }
    if (options.loudness && options.quiet) {
        throw UsageError("--loudness adds to the summary, which --quiet leaves out (--report has them too)");
    }
    if (options.loudness && batch) {
        throw UsageError("--loudness adds to a single file's summary; a batch has none (--report has them)");
    }
    if (options.type) {
        if (batch) throw UsageError("-t chooses the container of one OUT; a batch keeps each input's");
        const auto named = ContainerForPath(options.output);
        if (named && *named != *ContainerForType(*options.type)) {
            throw UsageError("-t " + *options.type + " contradicts OUT's extension " +
                             Quoted(std::filesystem::path(options.output).extension().string()) +
                             "; leave one of them out");
        }
    }
    if (options.plotPath) RequireExtension("--plot", *options.plotPath, "png");
    if (options.reportPath) RequireExtension("--report", *options.reportPath, "json");

    // An INI section is read from --preset, or named for saving when
    // --save-section does not name it.
    const bool readsSection = options.presetFile && IsIniName(*options.presetFile);
    const bool savesIni = row.command == Command::Preset && options.savePresetFile && IsIniName(*options.savePresetFile);
    if (options.section && !readsSection && !(savesIni && !options.saveSection)) {
        throw UsageError(options.presetFile ? "--section picks a section of an INI preset, and --preset is not one"
                                            : "--section picks a section of an INI preset; it needs --preset FILE.ini");
    }
    if (options.saveSection && !savesIni) {
        throw UsageError("--save-section names the section to save into an INI file; it needs --save-preset FILE.ini");
    }
}

// The operands by command, and what only makes sense together.
void TakeOperands(const CommandRow& row, std::vector<std::string> operands, Options& options)
{
    for (const std::string& operand : operands) {
        if (operand.empty() && row.command != Command::Help) throw UsageError("an operand is empty: name a file, or '-' for standard input or output");
    }
    const bool batch = options.outputDirectory.has_value();
    switch (row.command) {
    case Command::Process:
        if (batch) {
            if (operands.empty()) throw UsageError(WrongOperands(row));
            if (options.plotPath) throw UsageError("--plot draws a single file; leave it out with --output-dir");
            options.inputs = std::move(operands);
            return;
        }
        if (operands.size() != 2) throw UsageError(WrongOperands(row));
        options.input = operands[0];
        options.output = operands[1];
        return;
    case Command::Analyze:
        if (operands.size() != 1) throw UsageError(WrongOperands(row));
        options.input = operands[0];
        return;
    case Command::Help:
        if (operands.size() > 1) throw UsageError(WrongOperands(row));
        if (operands.size() == 1) {
            const CommandRow* topic = RowNamed(operands[0]);
            if (topic == nullptr) throw UsageError("unknown command " + Quoted(operands[0]));
            options.helpCommand = topic->command;
        }
        return;
    default:
        if (!operands.empty()) throw UsageError(WrongOperands(row));
        return;
    }
}

// CLI11 names the option before a colon: "--encoding: 1 required NAME missing".
std::string OptionNamed(const std::string& message) { return message.substr(0, message.find(':')); }

std::string HelpLayout::UsageLines(const CLI::App& command)
{
    const CommandRow* row = RowNamed(command.get_name());
    if (row == nullptr) return {};
    // Commands that take no options of their own are shown without them.
    const bool takesOptions = row->command != Command::Help && row->command != Command::Formats;
    std::string lines;
    for (const char* operands : row->usages) {
        lines += std::string("  sorvanta ") + (takesOptions ? "[OPTION]... " : "") + row->name + operands + "\n";
    }
    return lines;
}

std::string HelpLayout::Summary(const std::string& command)
{
    const CommandRow* row = RowNamed(command);
    if (row == nullptr) return {};
    std::string summary = row->summary;
    for (char& c : summary) c = c == '\n' ? ' ' : c;
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    return summary + ".\n";
}

// CLI11's other messages start with a capital; ours continue "sorvanta: ".
std::string StartingInLowerCase(std::string message)
{
    if (!message.empty()) message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    return message;
}

} // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> operands;
    const CommandLine line = BuildCommandLine(options, operands);
    CLI::App& app = *line.app;
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        options.command = Command::Help;
        if (const CommandRow* row = ChosenCommand(app)) options.helpCommand = row->command;
        return options;
    } catch (const CLI::CallForVersion&) {
        options.command = Command::Version;
        return options;
    } catch (const CLI::RequiredError&) {
        const CommandRow* row = ChosenCommand(app);
        if (row == nullptr) throw;
        // Every option has been read by now: 'help' alone goes on.
        if (row->command != Command::Help) throw UsageError(WrongOperands(*row));
    } catch (const CLI::ArgumentMismatch& error) {
        const std::string message = error.what();
        if (message.find("missing") != std::string::npos) {
            throw UsageError("option '" + OptionNamed(message) + "' needs a value");
        }
        if (message.find("flag override") != std::string::npos) {
            throw UsageError("option '--" + message.substr(0, message.find(' ')) + "' takes no value");
        }
        throw UsageError(StartingInLowerCase(message));
    } catch (const CLI::ParseError& error) {
        throw UsageError(StartingInLowerCase(error.what()));
    }

    if (const auto given = app.get_subcommands(); given.size() > 1) {
        throw UsageError("one command at a time, not '" + given[0]->get_name() + "' and '" + given[1]->get_name() +
                         "' (a file of that name goes after '--')");
    }
    const CommandRow* row = ChosenCommand(app);
    const std::vector<std::string> leftover = app.remaining();
    if (!leftover.empty()) {
        const std::string& first = leftover.front();
        if (first.size() > 1 && first[0] == '-') throw UsageError("unknown option '" + first + "'");
        if (row == nullptr) throw UsageError("unknown command '" + first + "'");
        throw UsageError(WrongOperands(*row));
    }
    if (row == nullptr) throw UsageError("no command given");
    options.command = row->command;
    RefuseOptionsOfOtherCommands(line, *row);
    TakeOperands(*row, std::move(operands), options);
    RefuseOptionsOutOfContext(app, options, *row);
    return options;
}

std::string UsageText(std::optional<Command> command)
{
    Options unused;
    std::vector<std::string> unusedOperands;
    const CommandRow* only = command ? &RowOf(*command) : nullptr;
    const CommandLine line = BuildCommandLine(unused, unusedOperands, only);
    if (only != nullptr) {
        for (const auto& [option, commands] : line.uses) {
            if (std::find(commands.begin(), commands.end(), only->command) == commands.end()) {
                line.app->remove_option(option);
            }
        }
    }
    std::string text = line.app->help();
    // CLI11 puts two blank lines between option groups.
    for (auto at = text.find("\n\n\n"); at != std::string::npos; at = text.find("\n\n\n", at)) text.erase(at, 1);
    return text;
}

} // namespace sorvanta::host
