// The argument parser on its own: where options may stand, and the
// one-line texts of usage errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/host_error.h"
#include "include/sorvanta_parameters.h"

namespace sorvanta::host {
namespace {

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
    const auto jobs = [](const std::string& value) {
        return ParseCommandLine({"process", "-o", "out", "a", "-j", value}).jobs;
    };
    EXPECT_EQ(jobs("1"), 1u);
    EXPECT_EQ(jobs("+256"), 256u);
    const std::string range = "-j takes a whole number of jobs from 1 to 256, not ";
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
        {std::string(1000, '7'), range + "'" + std::string(40, '7') + "...'"},
        {"4\n5", range + "'4\\x0A5'"},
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

TEST(CommandLine, DoubleDashEndsOptionsAndDashIsAnOperand)
{
    const Options options = ParseCommandLine({"process", "--", "-in.wav", "-"});
    EXPECT_EQ(options.input, "-in.wav");
    EXPECT_EQ(options.output, "-");
}

TEST(CommandLine, HelpAndVersionWinOverMissingOperandsAndUnknownOptions)
{
    EXPECT_EQ(ParseCommandLine({"process", "--help"}).command, Command::Help);
    EXPECT_EQ(ParseCommandLine({"--widest", "-h"}).command, Command::Help);
    EXPECT_EQ(ParseCommandLine({"info", "extra", "--version"}).command, Command::Version);
}

TEST(CommandLine, UsageErrorsSayWhatIsWrongInOneLine)
{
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
        {{"analyze", "a", "-o", "out"}, "--output-dir is for 'process' only"},
        {{"info", "a"}, "wrong number of operands: usage is 'sorvanta info'"},
        {{"process", "a", "b", "--plugin"}, "option '--plugin' needs a value"},
    };
    for (const auto& c : cases) {
        try {
            ParseCommandLine(c.arguments);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(CommandLine, ParameterOptionsGoByTheirStoredNamesInAnyCase)
{
    const Options options = ParseCommandLine({"preset", "--DryOut", "40", "--exvol=0", "--Delay", "-250"});
    EXPECT_EQ(options.command, Command::Preset);
    EXPECT_EQ(options.parameters[0], 40);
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
    std::string help = UsageText();
    for (auto at = help.find("\n"); at != std::string::npos; at = help.find("\n", at)) {
        const auto next = help.find_first_not_of(' ', at + 1);
        help.replace(at, next - at, " ");
    }
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const ParameterSpec& spec = kParameterTable[i];
        if (!IsAdjustable(spec)) {
            EXPECT_EQ(help.find(std::string("--") + spec.key), std::string::npos) << spec.key;
            continue;
        }
        EXPECT_NE(help.find(std::string(spec.key) + ": " + spec.help), std::string::npos) << spec.key;
        EXPECT_NE(help.find("from " + std::to_string(spec.minimum) + " to " + std::to_string(spec.maximum) +
                            "; built in: " + std::to_string(spec.creationDefault) + "."),
                  std::string::npos)
            << spec.key;
        for (const std::string spelling : {std::string(spec.option), std::string("--") + spec.key}) {
            for (const std::int32_t value : {spec.minimum, spec.maximum}) {
                EXPECT_EQ(ParseCommandLine({"preset", spelling, std::to_string(value)}).parameters[i], value)
                    << spelling;
            }
            for (const std::int64_t value : {std::int64_t{spec.minimum} - 1, std::int64_t{spec.maximum} + 1}) {
                EXPECT_THROW(ParseCommandLine({"preset", spelling, std::to_string(value)}), UsageError) << spelling;
            }
        }
    }
}

TEST(CommandLine, HelpListsEveryCommandAndOption)
{
    const std::string help = UsageText();
    EXPECT_EQ(help.rfind("Usage:\n"
                         "  sorvanta [OPTION]... process IN OUT\n"
                         "  sorvanta [OPTION]... process -o DIR IN...\n"
                         "  sorvanta [OPTION]... analyze FILE\n"
                         "  sorvanta [OPTION]... preset\n"
                         "  sorvanta [OPTION]... info\n",
                         0),
              0u)
        << help;
    for (const char* mention : {"--stereo", "--encoding NAME", "--dither", "--dry-out, --DryOut PERCENT",
                                "--ex-vol, --ExVol PERCENT", "--delay MS", "--preset FILE", "--section NAME",
                                "--save-preset FILE", "--save-section NAME", "--report FILE.json", "--plot FILE.png", "--loudness",
                                "-o, --output-dir DIR", "--suffix TEXT", "-j, --jobs N", "--plugin PATH",
                                "-q, --quiet", "--version"}) {
        EXPECT_NE(help.find(mention), std::string::npos) << mention;
    }
    EXPECT_EQ(help.find("\n\n\n"), std::string::npos) << help;
}

} // namespace
} // namespace sorvanta::host
