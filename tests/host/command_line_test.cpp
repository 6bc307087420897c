// The argument parser on its own: where options may stand, and the
// one-line texts of usage errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/plain_command_line.h"
#include "host/host_error.h"
#include "include/sorvanta_parameters.h"

namespace sorvanta::host {
namespace {

// The line is refused with exactly `message`.
void ExpectRefused(const std::vector<std::string>& arguments, const std::string& message)
{
    // The check has two ways to fail: the parser returns normally, or it throws a UsageError with
    // other words. An exception that is not a UsageError is not caught here and leaves the helper.
    // Both checks are non-fatal, so a caller looping over a table still runs the rows after a
    // failing one.
    try {
        ParseCommandLine(arguments);
        // Reached when the parser returned without throwing. The expected message is printed
        // because it is what tells the rows of a table apart.
        ADD_FAILURE() << "accepted: " << message;
    } catch (const UsageError& error) {
        EXPECT_EQ(error.what(), message);
    }
}

// One request is written in three orders: options before the command, between the operands and
// after them, with the encoding given both as a separate word and after an equals sign. The
// options' places must not matter, while the operands' order does: the first is the input and the
// second the output.
TEST(CommandLine, OptionsMayStandAnywhereAroundTheOperands)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--stereo", "--encoding", "pcm24", "process", "a", "b"},
          std::vector<std::string>{"process", "a", "--stereo", "b", "--encoding=pcm24"},
          std::vector<std::string>{"process", "--encoding", "pcm24", "a", "b", "--stereo"}}) {
        const Options options = ParseCommandLine(arguments);
        EXPECT_EQ(options.command, Command::Process);
        EXPECT_EQ(options.input, "a");
        EXPECT_EQ(options.output, "b");
        EXPECT_TRUE(options.stereo);
        EXPECT_EQ(options.encoding, SampleEncoding::Pcm24);
    }
}

// The shortcut for the plainest lines must read them as the full parser
// does, and leave it every line it might read another way.
TEST(CommandLine, PlainLinesReadAsTheFullParserReadsThem)
{
    using Line = std::vector<std::string>;
    // These lines hold the command, two operands and at most the quiet option, which may stand in
    // front, between or last. The operand "a b=c" shows that a space or an equals sign inside a
    // file name does not make a line less plain, and "-" counts as an operand.
    for (const Line& line : {Line{"process", "a.wav", "b.wav"}, Line{"-q", "process", "in", "out"},
                             Line{"process", "-", "-", "--quiet"}, Line{"--quiet", "process", "a b=c", "-q", "d"},
                             Line{"process", "-q", "/dev/stdin", "x.flac"}}) {
        // The shortcut answers with an empty optional when it leaves a line alone, so the value is
        // asserted before it is dereferenced below. The full parser is then called by its own
        // name, so that the two readings are made separately and can be compared.
        const std::optional<Options> plain = ParsePlainCommandLine(line);
        ASSERT_TRUE(plain.has_value()) << line[0] << " " << line[1];
        const Options full = ParseFullCommandLine(line);
        EXPECT_EQ(plain->command, full.command);
        EXPECT_EQ(plain->input, full.input);
        EXPECT_EQ(plain->output, full.output);
        EXPECT_EQ(plain->quiet, full.quiet);
        // From here on the fields are ones these lines do not mention, or that belong to a batch;
        // both parsers must leave them alike. The comparison goes field by field, so a field added
        // to Options is covered once it has a line here.
        EXPECT_EQ(plain->inputs, full.inputs);
        EXPECT_EQ(plain->outputDirectory, full.outputDirectory);
        EXPECT_EQ(plain->stereo, full.stereo);
        EXPECT_EQ(plain->reportPath, full.reportPath);
        EXPECT_EQ(plain->pluginPath, full.pluginPath);
    }
    // Declining a line is not refusing it. Some of these are good lines for the full parser, such
    // as the one with "--stereo" or the upper-case command; others are usage errors whose wording
    // is the full parser's job. An operand spelled like a command ("help", "Analyze") or starting
    // with a dash ("-5") is declined too, since it could mean something other than a file. The
    // last line has no arguments at all, so the shortcut may not look at a first word before
    // checking that there is one.
    for (const Line& line :
         {Line{"process", "a"}, Line{"process", "a", "b", "c"}, Line{"PROCESS", "a", "b"}, Line{"process", "a", "-Q", "b"},
          Line{"process", "", "b"}, Line{"process", "--", "a", "b"}, Line{"process", "a", "-5"},
          Line{"process", "a", "help"}, Line{"process", "Analyze", "b"}, Line{"process", "a", "b", "--stereo"},
          Line{"a", "process", "b"}, Line{"analyze", "a"}, Line{"-q"}, Line{}}) {
        // The size is printed and not the first word, because the empty line has no first word to
        // print.
        EXPECT_FALSE(ParsePlainCommandLine(line).has_value()) << line.size();
    }
}

// With an output directory given there is no IN and OUT pair: the operands are collected into
// `inputs` in the order they stand, even with options and their values in between. "-wide" also
// shows that the word after an option that needs a value is taken as that value although it starts
// with a dash.
TEST(CommandLine, BatchTakesEveryOperandAsAnInput)
{
    const Options options = ParseCommandLine({"process", "a.wav", "-o", "out", "b.flac", "-j", "3", "c.wav",
                                              "--suffix", "-wide", "--report", "r.json"});
    EXPECT_EQ(options.inputs, (std::vector<std::string>{"a.wav", "b.flac", "c.wav"}));
    EXPECT_EQ(options.outputDirectory, "out");
    EXPECT_EQ(options.suffix, "-wide");
    EXPECT_EQ(options.jobs, 3u);
    EXPECT_EQ(options.reportPath, "r.json");
}

TEST(CommandLine, JobCountIsAWholeNumberInItsRangeSaidInOneShortLine)
{
    // The value goes through the whole parser, so the line needs "-o" as well: without an output
    // directory "-j" is refused for another reason and the range would not be tested. A UsageError
    // passes through the lambda to whoever called it.
    const auto jobs = [](const std::string& value) {
        return ParseCommandLine({"process", "-o", "out", "a", "-j", value}).jobs;
    };
    // 1 and 256 are both inside the range, and a leading plus sign is accepted. The neighbours 0
    // and 257 are in the refused table below.
    EXPECT_EQ(jobs("1"), 1u);
    EXPECT_EQ(jobs("+256"), 256u);
    const std::string range = "-j takes a whole number of jobs from 1 to 256, not ";
    // The refused value is quoted back in a form that keeps the message short and on one line.
    // 1000 sevens are cut to the first 40, followed by "..." and the full byte count, and a line
    // break inside the value is shown as a backslash and an "n". The 23-digit number is larger
    // than a 64-bit integer can hold, so it must be caught as out of range and not wrap round to
    // some small count.
    const struct {
        std::string value;
        std::string message;
    } refused[] = {
        {"0", range + "'0'"},
        {"-1", range + "'-1'"},
        {"abc", range + "'abc'"},
        {"257", range + "'257'"},
        {"1.5", range + "'1.5'"},
        {"", range + "''"},
        {"99999999999999999999999", range + "'99999999999999999999999'"},
        {std::string(1000, '7'), range + "'" + std::string(40, '7') + "...' (1000 bytes)"},
        {"4\n5", range + "'4\\n5'"},
    };
    for (const auto& c : refused) {
        try {
            jobs(c.value);
            ADD_FAILURE() << "accepted: " << c.value;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// The double dash is dropped and is not an operand itself. After it "-in.wav" is read as the
// input's name and not as an unknown option, and the lone dash becomes the output.
TEST(CommandLine, DoubleDashEndsOptionsAndDashIsAnOperand)
{
    const Options options = ParseCommandLine({"process", "--", "-in.wav", "-"});
    EXPECT_EQ(options.input, "-in.wav");
    EXPECT_EQ(options.output, "-");
}

// Each line has a fault that would be refused without the help or version option: operands
// missing, an unknown option, one operand too many. In the second line the unknown option comes
// before "-h", so the parser may not give up at the first fault it meets; it has to know whether
// help was asked for anywhere on the line.
TEST(CommandLine, HelpAndVersionWinOverMissingOperandsAndUnknownOptions)
{
    EXPECT_EQ(ParseCommandLine({"process", "--help"}).command, Command::Help);
    EXPECT_EQ(ParseCommandLine({"--widest", "-h"}).command, Command::Help);
    EXPECT_EQ(ParseCommandLine({"info", "extra", "--version"}).command, Command::Version);
}

TEST(CommandLine, UsageErrorsSayWhatIsWrongInOneLine)
{
    // Each row pairs a whole line with its exact message. An unknown option, or one with a value
    // missing or not wanted, is quoted in the spelling the user typed, as in '--QUIET'. The
    // refusal of "-o" with 'analyze' uses the option's long name instead. A wrong operand count
    // for 'process' shows both of its usages, with or without "-o".
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, "no command given"},
        {{"widen", "a", "b"}, "unknown command 'widen'"},
        {{"process", "a", "b", "--widest"}, "unknown option '--widest'"},
        {{"process", "a"}, "wrong number of operands: usage is 'sorvanta process IN OUT' or "
                           "'sorvanta process -o DIR IN...'"},
        {{"process", "a", "b", "c"}, "wrong number of operands: usage is 'sorvanta process IN OUT' or "
                                     "'sorvanta process -o DIR IN...'"},
        {{"process", "-o", "out"}, "wrong number of operands: usage is 'sorvanta process IN OUT' or "
                                   "'sorvanta process -o DIR IN...'"},
        {{"analyze", "a", "b"}, "wrong number of operands: usage is 'sorvanta analyze FILE'"},
        {{"process", "-o", "out", "a", "b", "--plot", "p.png"},
         "--plot draws a single file; leave it out with --output-dir"},
        {{"analyze", "a", "-o", "out"}, "--output-dir does nothing with 'analyze' (it is for 'process')"},
        {{"info", "a"}, "wrong number of operands: usage is 'sorvanta info'"},
        {{"process", "a", "b", "--plugin"}, "option '--plugin' needs a value"},
        {{"process", "a", "b", "--stereo=false"}, "option '--stereo' takes no value"},
        {{"process", "a", "b", "--QUIET=2"}, "option '--QUIET' takes no value"},
        {{"process", "a", "b", "--report", ""}, "option '--report' needs a file name, not ''"},
        {{"process", "-o", "", "a"}, "option '--output-dir' needs a file name, not ''"},
        {{"process", "", "b"}, "an operand is empty: name a file, or '-' for standard input or output"},
        {{"help", ""}, "unknown command ''"},
    };
    for (const auto& c : cases) ExpectRefused(c.arguments, c.message);
}

// An option that would do nothing where it is given is refused, so that
// the user learns the run would not do what was meant.
TEST(CommandLine, OptionsThatDoNothingWhereGivenAreRefused)
{
    // The rows fall into four kinds: an option the command does not take, an option that needs
    // another one beside it, an option that another one makes pointless, and a file name whose
    // extension does not fit what is written. The messages name an option by its usual spelling,
    // so a typed "--DryOut" is reported as "--dry-out".
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"info", "--report", "r.json"}, "--report does nothing with 'info' (it is for 'process' and 'analyze')"},
        {{"preset", "--plot", "p.png"}, "--plot does nothing with 'preset' (it is for 'process' and 'analyze')"},
        {{"analyze", "a", "--DryOut", "5"}, "--dry-out does nothing with 'analyze' (it is for 'process' and 'preset')"},
        {{"analyze", "a", "--plugin", "p.so"},
         "--plugin does nothing with 'analyze' (it is for 'process', 'preset' and 'info')"},
        {{"analyze", "a", "--stereo"}, "--stereo does nothing with 'analyze' (it is for 'process')"},
        {{"process", "a", "b", "--save-preset", "p.xml"},
         "--save-preset does nothing with 'process' (it is for 'preset')"},
        {{"process", "a", "b", "--suffix", "-wide"}, "--suffix names a batch's files; it needs --output-dir"},
        {{"process", "a", "b", "-j", "2"}, "-j runs a batch's files at once; it needs --output-dir"},
        {{"process", "a", "b", "--section", "A"}, "--section picks a section of an INI preset; it needs --preset FILE.ini"},
        {{"process", "a", "b", "--preset", "p.xml", "--section", "A"},
         "--section picks a section of an INI preset, and --preset is not one"},
        {{"preset", "--save-preset", "p.xml", "--section", "A"},
         "--section picks a section of an INI preset; it needs --preset FILE.ini"},
        {{"preset", "--save-preset", "p.ini", "--save-section", "B", "--section", "A"},
         "--section picks a section of an INI preset; it needs --preset FILE.ini"},
        {{"process", "a", "b", "--stored-values-as-is"},
         "--stored-values-as-is takes a preset's values as they are; it needs --preset FILE"},
        {{"preset", "--save-section", "A"},
         "--save-section names the section to save into an INI file; it needs --save-preset FILE.ini"},
        {{"preset", "--save-preset", "p.xml", "--save-section", "A"},
         "--save-section names the section to save into an INI file; it needs --save-preset FILE.ini"},
        {{"process", "a", "b", "-q", "--loudness"},
         "--loudness adds to the summary, which --quiet leaves out (--report has them too)"},
        {{"process", "-o", "d", "a", "--loudness"},
         "--loudness adds to a single file's summary; a batch has none (--report has them)"},
        {{"process", "a", "b", "--plot", "p.jpg"}, "--plot writes only .png files, so its name must end in .png, not in '.jpg'"},
        {{"analyze", "a", "--report", "r.png"},
         "--report writes only .json files, so its name must end in .json, not in '.png'"},
    };
    for (const auto& c : cases) ExpectRefused(c.arguments, c.message);
    // Where they do something, the same options pass.
    for (const std::vector<std::string>& arguments : {
             // These are the near neighbours of the refused rows. Extensions match in any letter
             // case, a plot name without an extension passes, and so does "-" for the report.
             // "--section" is accepted beside an INI file in "--save-preset" alone, yet in the
             // table above the same pair is refused once "--save-section B" already names the
             // section to save.
             std::vector<std::string>{"process", "a", "b", "--plot", "P.PNG", "--report", "-"},
             std::vector<std::string>{"analyze", "a", "--plot", "picture", "--report", "r.Json"},
             std::vector<std::string>{"process", "a", "b", "--preset", "p.ini", "--section", "A"},
             std::vector<std::string>{"preset", "--save-preset", "p.ini", "--section", "A"},
             std::vector<std::string>{"preset", "--preset", "p.xml", "--save-preset", "p.ini", "--save-section", "A"},
             std::vector<std::string>{"process", "-o", "d", "a", "--suffix", "-w", "-j", "2"},
             std::vector<std::string>{"info", "-q", "--plugin", "p.so"},
         }) {
        EXPECT_NO_THROW(ParseCommandLine(arguments)) << arguments.front() << " " << arguments.back();
    }
}

// Names match in any letter case: commands, options and the values that
// are names. What the user names (files, sections, suffixes) is kept.
TEST(CommandLine, NamesMatchInAnyLetterCase)
{
    // "-O" makes this a batch, so the single operand lands in `inputs`. The upper-case words that
    // are names are matched, while "-Wide", "Dir" and "In.WAV" come back with their letters
    // untouched.
    const Options options =
        ParseCommandLine({"PROCESS", "--STEREO", "--Encoding", "PCM24", "-Q", "--SUFFIX", "-Wide", "-O", "Dir", "In.WAV"});
    EXPECT_EQ(options.command, Command::Process);
    EXPECT_TRUE(options.stereo);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.encoding, SampleEncoding::Pcm24);
    EXPECT_EQ(options.suffix, "-Wide");
    EXPECT_EQ(options.outputDirectory, "Dir");
    EXPECT_EQ(options.inputs, std::vector<std::string>{"In.WAV"});
    EXPECT_EQ(ParseCommandLine({"Info"}).command, Command::Info);
}

TEST(CommandLine, ParameterOptionsGoByTheirStoredNamesInAnyCase)
{
    // The three options show a stored name as spelled, one in lower case with its value after an
    // equals sign, and a negative value that must not be taken for an option.
    const Options options = ParseCommandLine({"preset", "--DryOut", "40", "--exvol=0", "--Delay", "-250"});
    EXPECT_EQ(options.command, Command::Preset);
    EXPECT_EQ(options.parameters[0], 40);
    // A given zero is a value of its own. It must stay distinct from an option that was not given,
    // which leaves its slot empty as the check of slot 3 shows.
    EXPECT_EQ(options.parameters[1], 0);
    EXPECT_EQ(options.parameters[kDelay], -250);
    EXPECT_EQ(options.parameters[3], std::nullopt);
    EXPECT_EQ(ParseCommandLine({"preset", "--dry-out", "7"}).parameters[0], 7);
    // Given twice, the later value stands.
    EXPECT_EQ(ParseCommandLine({"--delay", "3", "preset", "--delay", "-4"}).parameters[kDelay], -4);
}

// Every adjustable parameter's option, under each of its spellings, takes
// its table range and refuses one step beyond; its help gives the range
// and the built-in setting.
TEST(CommandLine, ParameterOptionsFollowTheParameterTable)
{
    // The help text is wrapped, so a phrase searched for below may be broken across lines. The
    // loop turns each line break and the indentation after it into one space: "from 0", a break,
    // six spaces and "to 100" become "from 0 to 100".
    std::string help = UsageText();
    for (auto at = help.find("\n"); at != std::string::npos; at = help.find("\n", at)) {
        // When nothing but spaces follows the last line break, `next` is npos. The length passed
        // to replace is then far too large, and std::string cuts it down to the end of the text,
        // so the loop still ends cleanly.
        const auto next = help.find_first_not_of(' ', at + 1);
        help.replace(at, next - at, " ");
    }
    // The same index is used for the row in the table and for the slot in the parsed parameters,
    // so the order of the two must agree.
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const ParameterInfo& parameter = kParameterTable[i];
        // A parameter that cannot be adjusted must not be offered in the help under its key. The
        // remaining checks do not apply to it.
        if (!IsAdjustable(parameter)) {
            EXPECT_EQ(help.find(std::string("--") + parameter.key), std::string::npos) << parameter.key;
            continue;
        }
        EXPECT_NE(help.find(std::string(parameter.key) + ": " + parameter.help), std::string::npos) << parameter.key;
        EXPECT_NE(help.find("from " + std::to_string(parameter.minimum) + " to " + std::to_string(parameter.maximum) +
                            "; built in: " + std::to_string(parameter.creationDefault) + "."),
                  std::string::npos)
            << parameter.key;
        // The table's `option` already carries its dashes, while `key` is the bare stored name and
        // gets them here.
        for (const std::string& spelling : {std::string(parameter.option), std::string("--") + parameter.key}) {
            // Both ends belong to the range, so each must be accepted and arrive unchanged in this
            // parameter's slot.
            for (const std::int32_t value : {parameter.minimum, parameter.maximum}) {
                EXPECT_EQ(ParseCommandLine({"preset", spelling, std::to_string(value)}).parameters[i], value)
                    << spelling;
            }
            // The step beyond is computed in 64 bits, because a bound at the limit of a 32-bit
            // integer would overflow if 1 were added or taken away in its own type.
            const std::int64_t below = std::int64_t{parameter.minimum} - 1;
            const std::int64_t above = std::int64_t{parameter.maximum} + 1;
            for (const std::int64_t value : {below, above}) {
                EXPECT_THROW(ParseCommandLine({"preset", spelling, std::to_string(value)}), UsageError) << spelling;
            }
        }
    }
}

TEST(CommandLine, HelpOfOneCommandByHelpOrByTheOption)
{
    // The command is Help in all of these rows, and the topic says whose help is meant; an empty
    // topic stands for the general text. The row with "analyze a b c" has too many operands for
    // that command, but asking for help keeps them from being counted.
    const struct {
        std::vector<std::string> arguments;
        std::optional<Command> topic;
    } cases[] = {
        {{"--help"}, std::nullopt},
        {{"help"}, std::nullopt},
        {{"help", "process"}, Command::Process},
        {{"help", "Formats"}, Command::Formats},
        {{"help", "help"}, Command::Help},
        {{"process", "--help"}, Command::Process},
        {{"-h", "analyze", "a", "b", "c"}, Command::Analyze},
        {{"info", "--help"}, Command::Info},
    };
    for (const auto& c : cases) {
        const Options options = ParseCommandLine(c.arguments);
        EXPECT_EQ(options.command, Command::Help) << c.arguments.front();
        EXPECT_EQ(options.helpCommand, c.topic) << c.arguments.front();
    }
    // After 'help' one command name is a topic, so in "help process analyze" it is the second name
    // that is too many, and the message pairs it with 'help'. "help a b" has no such clash and is
    // refused for its operand count. In "analyze a info" the last word is read as a second
    // command, which is why the message points to '--' for a file of that name.
    for (const auto& [arguments, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"help", "widen"}, "unknown command 'widen'"},
             {{"help", "a", "b"}, "wrong number of operands: usage is 'sorvanta help [COMMAND]'"},
             {{"help", "process", "analyze"},
              "one command at a time, not 'help' and 'analyze' (a file of that name goes after '--')"},
             {{"analyze", "a", "info"},
              "one command at a time, not 'analyze' and 'info' (a file of that name goes after '--')"},
         }) {
        ExpectRefused(arguments, message);
    }
}

// A command's help has its usage, its summary and the options it takes,
// and none that it would refuse.
TEST(CommandLine, EachCommandsHelpListsItsOwnOptionsOnly)
{
    // Each usage runs on into the first word of the command's summary, so the check also fixes the
    // blank line between them and that the summary follows directly.
    const struct {
        Command command;
        std::string usage;
        std::vector<const char*> present, absent;
    } cases[] = {
        {Command::Process,
         "Usage:\n  sorvanta [OPTION]... process IN OUT\n  sorvanta [OPTION]... process -o DIR IN...\n\nWiden",
         {"--stereo", "-t, --type TYPE", "--compression LEVEL", "--dry-out", "--preset", "--report", "-o, --output-dir",
          "--plugin", "-q, --quiet"},
         {"--save-preset", "Commands:"}},
        {Command::Analyze, "Usage:\n  sorvanta [OPTION]... analyze FILE\n\nPrint", {"--report", "--plot", "-q"},
         {"--stereo", "--dry-out", "--plugin", "--loudness", "-j"}},
        {Command::Preset, "Usage:\n  sorvanta [OPTION]... preset\n\nShow",
         {"--dry-out", "--preset", "--save-preset", "--save-section", "--plugin"}, {"--report", "--encoding"}},
        {Command::Info, "Usage:\n  sorvanta [OPTION]... info\n\nShow", {"--plugin"}, {"--preset", "--delay"}},
        {Command::Formats, "Usage:\n  sorvanta formats\n\nList", {"--help"}, {"--plugin", "--type"}},
        {Command::Help, "Usage:\n  sorvanta help [COMMAND]\n\nShow", {"--help"}, {"--plugin"}},
    };
    for (const auto& c : cases) {
        const std::string help = UsageText(c.command);
        // A backward search starting at position 0 can match nowhere but at the very start, so
        // this asks whether the help begins with the usage.
        EXPECT_EQ(help.rfind(c.usage, 0), 0u) << help;
        for (const char* mention : c.present) EXPECT_NE(help.find(mention), std::string::npos) << mention << "\n" << help;
        // The search covers the whole text and not just the option list, so a command's summary
        // may not mention one of these options either.
        for (const char* mention : c.absent) EXPECT_EQ(help.find(mention), std::string::npos) << mention << "\n" << help;
    }
}

TEST(CommandLine, TypeAndCompressionChooseWhatOutIs)
{
    // The type's name is stored in lower case however it was typed. 0.25 has an exact binary form,
    // so comparing it for equality is sound.
    const Options flac = ParseCommandLine({"process", "a", "-", "-t", "FLAC", "--compression", "0.25"});
    EXPECT_EQ(flac.type, "flac");
    EXPECT_EQ(flac.compression, 0.25);
    // An extension naming the same container agrees with the type.
    EXPECT_EQ(ParseCommandLine({"process", "a", "b.ogg", "-t", "opus"}).type, "opus");
    // An extension that names no known container cannot contradict the type, so "-t" decides
    // alone.
    EXPECT_EQ(ParseCommandLine({"process", "a", "b.unknown", "-t", "wav"}).type, "wav");
    // The upper end of the range is included. The parser accepts a level here although neither a
    // type nor an extension says what OUT is.
    EXPECT_EQ(ParseCommandLine({"process", "a", "b", "--compression", "1"}).compression, 1.0);

    const std::string level = "--compression takes a number from 0 to 1, not ";
    // The level must be a number as a whole word, so "0.5x" is refused for what follows the
    // digits. "nan" needs care: it compares false with both ends of the range, so a test for
    // "below 0 or above 1" would let it through. "-0.1" is read as the option's value despite its
    // dash and then refused by the range.
    for (const auto& [arguments, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"process", "a", "-", "-t", "xyz"}, "unknown type 'xyz' (see 'sorvanta formats' for those this build writes)"},
             {{"process", "a", "b.flac", "-t", "wav"}, "-t wav contradicts OUT's extension '.flac'; leave one of them out"},
             {{"process", "-o", "d", "a", "-t", "flac"}, "-t chooses the container of one OUT; a batch keeps each input's"},
             {{"analyze", "a", "-t", "flac"}, "--type does nothing with 'analyze' (it is for 'process')"},
             {{"process", "a", "b", "--compression", "1.5"}, level + "'1.5'"},
             {{"process", "a", "b", "--compression", "-0.1"}, level + "'-0.1'"},
             {{"process", "a", "b", "--compression", "nan"}, level + "'nan'"},
             {{"process", "a", "b", "--compression", "high"}, level + "'high'"},
             {{"process", "a", "b", "--compression", "0.5x"}, level + "'0.5x'"},
         }) {
        ExpectRefused(arguments, message);
    }
}

TEST(CommandLine, HelpListsEveryCommandAndOption)
{
    const std::string help = UsageText();
    // The usage lines must open the text in exactly this order. 'formats' and 'help' are shown
    // without "[OPTION]...", unlike the other commands.
    EXPECT_EQ(help.rfind("Usage:\n"
                         "  sorvanta [OPTION]... process IN OUT\n"
                         "  sorvanta [OPTION]... process -o DIR IN...\n"
                         "  sorvanta [OPTION]... analyze FILE\n"
                         "  sorvanta [OPTION]... preset\n"
                         "  sorvanta [OPTION]... info\n"
                         "  sorvanta formats\n"
                         "  sorvanta help [COMMAND]\n",
                         0),
              0u)
        << help;
    // The entries include the placeholder for the value and, where an option has two spellings,
    // both of them in the order shown, so a change to either breaks the match.
    for (const char* mention : {"--stereo", "--encoding NAME", "-t, --type TYPE", "--compression LEVEL", "--dither", "--dry-out, --DryOut PERCENT",
                                "--ex-vol, --ExVol PERCENT", "--delay MS", "--preset FILE", "--section NAME",
                                "--stored-values-as-is",
                                "--save-preset FILE", "--save-section NAME", "--report FILE.json", "--plot FILE.png", "--loudness",
                                "-o, --output-dir DIR", "--suffix TEXT", "-j, --jobs N", "--plugin PATH",
                                "-q, --quiet", "--version"}) {
        EXPECT_NE(help.find(mention), std::string::npos) << mention;
    }
    // Three line breaks in a row would be two blank lines together, as a section left empty could
    // produce.
    EXPECT_EQ(help.find("\n\n\n"), std::string::npos) << help;
}

} // namespace
} // namespace sorvanta::host
