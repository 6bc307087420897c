#include "host/cli/command_line.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cctype>
#include <memory>

#include "host/host_error.h"

namespace sorvanta::host {
namespace {

// Help in the layout this program has always printed: one usage line per
// command, "-q, --quiet" spellings, and option texts that run on over
// several lines at one indent.
class HelpLayout : public CLI::Formatter {
public:
    HelpLayout()
    {
        column_width(27);
    }

    std::string make_usage(const CLI::App* app, std::string) const override
    {
        std::string text = "Usage:\n";
        for (const CLI::App* command : app->get_subcommands({})) {
            for (const std::string& operands : OperandsOf(*command)) {
                text += "  sorvanta [OPTION]... " + command->get_name() + operands + "\n";
            }
        }
        return text;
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
    static std::vector<std::string> OperandsOf(const CLI::App& command);
};

// --- options shared by every command -------------------------------------
// New options join a group here (or a group of their own); the help lists
// the groups in the order they are first used.

void AddOutputOptions(CLI::App& app, Options& options)
{
    app.add_flag("--stereo", options.stereo, "widen a mono IN into a stereo OUT")->group("Output");
    app.add_option_function<std::string>(
           "--encoding",
           [&options](const std::string& value) {
               options.encoding = ParseSampleEncoding(value);
               if (!options.encoding) {
                   throw UsageError("unknown encoding '" + value + "' (choose from " + SampleEncodingNames() + ")");
               }
           },
           "OUT's sample format: pcm8, pcm16, pcm24, pcm32,\nfloat or double (default: IN's)")
        ->option_text("NAME")
        ->group("Output");
    app.add_flag("--dither", options.dither,
                 "add triangular dither when OUT has fewer bits\nper sample than IN")
        ->group("Output");
}

// The parameters by the names presets store them under (in any letter
// case) and in the settings window's units and ranges.
void AddParameterOptions(CLI::App& app, Options& options)
{
    const char* spellings[kParameterCount] = {"--dry-out,--DryOut", "--ex-vol,--ExVol", "--delay", nullptr};
    const char* units[kParameterCount] = {"PERCENT", "PERCENT", "MS", nullptr};
    const char* meanings[kParameterCount] = {
        "DryOut, the level of the dry mono sum:\n0 to 100 (built in: 100)",
        "ExVol, the share of the delayed sum in the\ndelayed channel: 0 to 100 (built in: 80)",
        "Delay, -250 to 250 (built in: 6); its sign\npicks the delayed channel (+ right, - left)",
        nullptr};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (spellings[i] == nullptr) continue;
        app.add_option_function<std::string>(
               spellings[i],
               [&options, i](const std::string& value) {
                   options.parameters[i] = ParseOptionValue(value, kParameters[i]);
               },
               meanings[i])
            ->option_text(units[i])
            ->ignore_case()
            ->group("Parameters (override the preset's)");
    }
}

void AddPresetOptions(CLI::App& app, Options& options)
{
    const auto text = [](std::optional<std::string>& field) {
        return [&field](const std::string& value) { field = value; };
    };
    const char* group = "Presets";
    app.add_option_function<std::string>("--preset", text(options.presetFile),
                                         "start from the preset in FILE, an INI (.ini)\nor XML (.xml) preset file")
        ->option_text("FILE")
        ->group(group);
    app.add_option_function<std::string>("--section", text(options.section),
                                         "the section of an INI preset to read; needed\nwhen FILE holds several")
        ->option_text("NAME")
        ->group(group);
    app.add_option_function<std::string>(
           "--save-preset", text(options.savePresetFile),
           "preset: also write the parameters to FILE\n(.ini: into one section; .xml: the whole file)")
        ->option_text("FILE")
        ->group(group);
    app.add_option_function<std::string>("--save-section", text(options.saveSection),
                                         "the section of an INI file to write\n(default: --section's)")
        ->option_text("NAME")
        ->group(group);
}

void AddFigureOptions(CLI::App& app, Options& options)
{
    app.add_option_function<std::string>(
           "--report", [&options](const std::string& path) { options.reportPath = path; },
           "write the figures of IN and OUT (or of FILE)\nas JSON")
        ->option_text("FILE.json")
        ->group("Figures");
    app.add_option_function<std::string>(
           "--plot", [&options](const std::string& path) { options.plotPath = path; },
           "draw IN and OUT (or FILE) as a PNG picture:\ngoniometer and correlation over time")
        ->option_text("FILE.png")
        ->group("Figures");
    app.add_option_function<std::string>(
           "--mono-check", [&options](const std::string& path) { options.monoCheckPath = path; },
           "process: also write OUT's mono fold-down,\n(L + R) / 2, to FILE for listening")
        ->option_text("FILE")
        ->group("Figures");
    app.add_flag("--loudness", options.loudness,
                 "process: also measure integrated loudness and\ntrue peak, and show them in the summary\n(two or three times slower)")
        ->group("Figures");
}

void AddBatchOptions(CLI::App& app, Options& options)
{
    app.add_option_function<std::string>(
           "-o,--output-dir", [&options](const std::string& path) { options.outputDirectory = path; },
           "process every IN into DIR, under IN's name\nplus --suffix")
        ->option_text("DIR")
        ->group("Batch");
    app.add_option("--suffix", options.suffix, "added to each name before its extension\n(default: none)")
        ->option_text("TEXT")
        ->group("Batch");
    app.add_option("-j,--jobs", options.jobs, "files processed at once (default: one per core)")
        ->option_text("N")
        ->check(CLI::PositiveNumber)
        ->group("Batch");
}

void AddGeneralOptions(CLI::App& app, Options& options)
{
    app.add_option_function<std::string>(
           "--plugin", [&options](const std::string& path) { options.pluginPath = path; },
           "the plug-in library to load (default:\n$SORVANTA_PLUGIN, else the one beside this program)")
        ->option_text("PATH")
        ->group("General");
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
};

void AnyOperands(CLI::App& command, std::vector<std::string>& operands) { command.add_option("FILE", operands); }

const std::array<CommandRow, 4> kCommands{{
    {"process", Command::Process, "widen the stereo image of IN and write the result to OUT",
     {" IN OUT", " -o DIR IN..."}, AnyOperands},
    {"analyze", Command::Analyze, "print the stereo figures of FILE", {" FILE"}, AnyOperands},
    {"preset", Command::Preset, "show the parameters the options give; save them\nwith --save-preset", {""},
     [](CLI::App&, std::vector<std::string>&) {}},
    {"info", Command::Info, "show what the plug-in reports about itself", {""},
     [](CLI::App&, std::vector<std::string>&) {}},
}};

const CommandRow* RowNamed(const std::string& name)
{
    for (const CommandRow& row : kCommands) {
        if (name == row.name) return &row;
    }
    return nullptr;
}

std::unique_ptr<CLI::App> BuildCommandLine(Options& options, std::vector<std::string>& operands)
{
    auto app = std::make_unique<CLI::App>("", "sorvanta");
    app->formatter(std::make_shared<HelpLayout>());
    // Leftovers are turned into this program's own messages below.
    app->allow_extras();
    // As usual on the command line, an option given twice takes the later
    // value, so that a script's defaults can be overridden by appending.
    app->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddOutputOptions(*app, options);
    AddParameterOptions(*app, options);
    AddPresetOptions(*app, options);
    AddFigureOptions(*app, options);
    AddBatchOptions(*app, options);
    AddGeneralOptions(*app, options);
    for (const CommandRow& row : kCommands) {
        CLI::App* command = app->add_subcommand(row.name, row.summary);
        // Options may stand before, between or after the operands, and
        // --help anywhere shows the whole help.
        command->fallthrough();
        command->set_help_flag();
        command->group("Commands");
        row.addOperands(*command, operands);
    }
    app->footer(
        "IN may be any mono or stereo file libsndfile reads (WAV, FLAC, AIFF, Ogg...).\n"
        "A mono IN passes through unchanged unless --stereo is given. OUT gets the\n"
        "container its extension names (.wav .flac .aiff .ogg ...), else IN's, and IN's\n"
        "sample rate and sample format unless --encoding says otherwise. OUT appears\n"
        "only once it is complete, and may be IN itself. '-' as IN or OUT stands for\n"
        "standard input or output. Unless --quiet, process prints the figures of IN\n"
        "and OUT and warns of clipping, of input that cancels in mono and of input so\n"
        "wide that widening narrows it. Integrated loudness and true peak, slow to\n"
        "measure, are in analyze, in --report and, with --loudness, in the summary.\n"
        "With -o, a failed file is reported and the others carry on; the exit status\n"
        "says whether any failed.");
    return app;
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

// The operands by command, and what only makes sense together.
void TakeOperands(const CommandRow& row, std::vector<std::string> operands, Options& options)
{
    const bool batch = options.outputDirectory.has_value();
    if (batch && row.command != Command::Process) throw UsageError("--output-dir is for 'process' only");
    if (options.monoCheckPath && row.command != Command::Process) {
        throw UsageError("--mono-check belongs to the process command");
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
    default:
        if (!operands.empty()) throw UsageError(WrongOperands(row));
        return;
    }
}

// CLI11 names the option before a colon: "--encoding: 1 required NAME missing".
std::string OptionNamed(const std::string& message) { return message.substr(0, message.find(':')); }

std::vector<std::string> HelpLayout::OperandsOf(const CLI::App& command)
{
    const CommandRow* row = RowNamed(command.get_name());
    return row != nullptr ? std::vector<std::string>(row->usages.begin(), row->usages.end())
                          : std::vector<std::string>{};
}

// CLI11's other messages start with a capital; ours continue "sorvanta: ".
std::string InLowerCase(std::string message)
{
    if (!message.empty()) message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    return message;
}

} // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    std::vector<std::string> operands;
    const auto app = BuildCommandLine(options, operands);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        options.command = Command::Help;
        return options;
    } catch (const CLI::CallForVersion&) {
        options.command = Command::Version;
        return options;
    } catch (const CLI::RequiredError&) {
        const CommandRow* row = ChosenCommand(*app);
        if (row == nullptr) throw;
        throw UsageError(WrongOperands(*row));
    } catch (const CLI::ArgumentMismatch& error) {
        const std::string message = error.what();
        if (message.find("missing") != std::string::npos) {
            throw UsageError("option '" + OptionNamed(message) + "' needs a value");
        }
        throw UsageError(InLowerCase(message));
    } catch (const CLI::ParseError& error) {
        throw UsageError(InLowerCase(error.what()));
    }

    const CommandRow* row = ChosenCommand(*app);
    const std::vector<std::string> leftover = app->remaining();
    if (!leftover.empty()) {
        const std::string& first = leftover.front();
        if (first.size() > 1 && first[0] == '-') throw UsageError("unknown option '" + first + "'");
        if (row == nullptr) throw UsageError("unknown command '" + first + "'");
        throw UsageError(WrongOperands(*row));
    }
    if (row == nullptr) throw UsageError("no command given");
    options.command = row->command;
    TakeOperands(*row, std::move(operands), options);
    return options;
}

std::string UsageText()
{
    Options unused;
    std::vector<std::string> unusedOperands;
    std::string text = BuildCommandLine(unused, unusedOperands)->help();
    // CLI11 puts two blank lines between option groups.
    for (auto at = text.find("\n\n\n"); at != std::string::npos; at = text.find("\n\n\n", at)) text.erase(at, 1);
    return text;
}

} // namespace sorvanta::host
