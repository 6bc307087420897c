#include "host/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/cli/command_table.h"
#include "host/cli/help_layout.h"
#include "host/cli/option_values.h"
#include "host/cli/parameter_options.h"
#include "host/cli/plain_command_line.h"
#include "host/files/output_format.h"
#include "host/host_error.h"
#include "host/message_text.h"
#include "host/presets/presets.h"

namespace sorvanta::host {
namespace {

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
        const ParameterInfo& parameter = kParameterTable[i];
        if (parameter.option == nullptr || !IsAdjustable(parameter)) continue;
        std::string names;
        for (const std::string& spelling : OptionSpellings(parameter)) names += (names.empty() ? "" : ",") + spelling;
        uses[app.add_option_function<std::string>(
                    names,
                    [&options, i](const std::string& value) {
                        options.parameters[i] = ParseParameterValue(value, kParameterTable[i]);
                    },
                    Wrapped(OptionMeaning(parameter), kHelpTextWidth))
                 ->option_text(ValueName(parameter))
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
    uses[app.add_flag("--stored-values-as-is", options.storedValuesAsIs,
                      "use a preset's values even where they lie\noutside the options' ranges")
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
    uses[app.add_option_function<std::string>(
                "--mono-check", [&options](const std::string& path) { options.monoCheckPath = path; },
                "process: also write OUT's mono fold-down,\n(L + R) / 2, to FILE for listening")
             ->option_text("FILE")
             ->group("Figures")] = {Command::Process};
    uses[app.add_flag("--loudness", options.loudness,
                      "process: also measure integrated loudness and\ntrue peak, and show them in the summary\n(two or "
                      "three times slower)")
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

// What each command takes as operands.
void AddOperands(CLI::App& command, const CommandRow& row, std::vector<std::string>& operands)
{
    switch (row.command) {
    case Command::Process:
    case Command::Analyze: command.add_option("FILE", operands); return;
    case Command::Help:
        // Required, so that CLI11 takes a command's name after it as the
        // topic rather than as that command; none is as good as one (see
        // ParseCommandLine).
        command.add_option("COMMAND", operands)->required();
        return;
    default: return;
    }
}

// Sets the flag that CLI11's Option::ignore_case() sets, without the
// search that it makes first for a clash with every other option: there
// both names are lowercased a character at a time through std::locale,
// and for some forty options that was half a millisecond of every start
// through this parser. MakeOptionsCaseBlind searches once.
struct CaseBlindFlag : CLI::Option {
    static void Set(CLI::Option& option) { option.*(&CaseBlindFlag::ignore_case_) = true; }
};

// Makes every option of `app` match in any letter case. Two names that
// differ only in case would make the match ambiguous: a fault of the
// table, refused as CLI11 itself refuses it.
void MakeOptionsCaseBlind(CLI::App& app)
{
    std::set<std::string> shortNames, longNames;
    for (CLI::Option* option : app.get_options()) {
        for (auto [names, seen] : {std::pair{&option->get_snames(), &shortNames},
                                   std::pair{&option->get_lnames(), &longNames}}) {
            for (const std::string& name : *names) {
                if (!seen->insert(InLowerCase(name)).second) {
                    throw std::logic_error("option names differ only in case: " + name);
                }
            }
        }
        CaseBlindFlag::Set(*option);
    }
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
    app.formatter(std::make_shared<HelpLayout>(only));
    // Leftovers are turned into this program's own messages below.
    app.allow_extras();
    // As usual on the command line, an option given twice takes the later
    // value, so that a script's defaults can be overridden by appending.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Names match in any letter case, as the parameters' stored names
    // always have: options, commands and the values that are names. The
    // options are made so once all are added (MakeOptionsCaseBlind).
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
        AddOperands(*command, row, operands);
    }
    MakeOptionsCaseBlind(app);
    if (only != nullptr) {
        app.footer(only->details);
        return line;
    }
    app.footer(std::string(RowOf(Command::Process).details) +
               "\nIntegrated loudness and true peak, slow to measure, are in analyze, in\n"
               "--report and, with --loudness, in the summary. 'sorvanta help COMMAND' shows\n"
               "one command's options.");
    return line;
}

const CommandRow* ChosenCommand(const CLI::App& app)
{
    for (const CommandRow& row : kCommands) {
        if (app.got_subcommand(row.name)) return &row;
    }
    return nullptr;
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
                             QuotedText(std::filesystem::path(options.output).extension().string()) +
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
    if (options.storedValuesAsIs && !options.presetFile) {
        throw UsageError("--stored-values-as-is takes a preset's values as they are; it needs --preset FILE");
    }
    if (options.saveSection && !savesIni) {
        throw UsageError("--save-section names the section to save into an INI file; it needs --save-preset FILE.ini");
    }
}

// The operands by command, and what only makes sense together.
void TakeOperands(const CommandRow& row, std::vector<std::string> operands, Options& options)
{
    for (const std::string& operand : operands) {
        if (operand.empty() && row.command != Command::Help) {
            throw UsageError("an operand is empty: name a file, or '-' for standard input or output");
        }
    }
    const bool batch = options.outputDirectory.has_value();
    if (batch && options.monoCheckPath) {
        throw UsageError("--mono-check writes the fold-down of one OUT; a batch has many");
    }
    switch (row.command) {
    case Command::Process:
        if (batch) {
            if (operands.empty()) throw UsageError(WrongOperands(row));
            if (options.plotPath) throw UsageError("--plot draws a single file; leave it out with --output-dir");
            if (options.monoCheckPath) {
                throw UsageError("--mono-check writes a single file; leave it out with --output-dir");
            }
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
            if (topic == nullptr) throw UsageError("unknown command " + QuotedText(operands[0]));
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

// CLI11's other messages start with a capital; ours continue "sorvanta: ".
std::string StartingInLowerCase(std::string message)
{
    if (!message.empty()) message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    return message;
}

} // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments)
{
    if (auto plain = ParsePlainCommandLine(arguments)) return std::move(*plain);
    return ParseFullCommandLine(arguments);
}

Options ParseFullCommandLine(const std::vector<std::string>& arguments)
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
        if (first.size() > 1 && first[0] == '-') throw UsageError("unknown option " + QuotedText(first));
        if (row == nullptr) throw UsageError("unknown command " + QuotedText(first));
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
