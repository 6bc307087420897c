// The files one run names: no two of its outputs may be one file, and no
// output may be one of its inputs (but OUT may be IN itself), however the
// names are spelt. A refused run says which two in one line, exits 2 and
// leaves the directory exactly as it was.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host_process.h"
#include "sound_files.h"

namespace sorvanta::test {
namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Writes a WAV file whatever the name ends in, which the cases with take.json and take.png depend
// on. 2000 frames of two 16-bit channels are 8000 bytes of samples, the size that a limit further
// down is chosen around.
void WriteStereo(const std::string& path) { WriteSound(path, Sound{kPcm16, 2, 44100, Noise(kPcm16, 2 * 2000, 5)}); }

// The set-up is a function because the scratch directory, and so each path, exists only once the
// test runs. Every one of the mentions must occur in the error line; their order is not checked.
struct SameFileCase {
    const char* name;
    // Makes the files of the case in `dir` (in.wav is there already) and
    // returns the arguments.
    std::function<std::vector<std::string>(const ScratchDirectory& dir)> setUp;
    std::vector<std::string> mentions;
};

void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }

class SameFile : public ::testing::TestWithParam<SameFileCase> {};

// Sets up a clash between two names, runs the host once and expects a refusal with status 2,
// before any file has been touched.
TEST_P(SameFile, IsRefusedBeforeAnyWork)
{
    const SameFileCase& c = GetParam();
    ScratchDirectory dir;
    WriteStereo(dir.File("in.wav"));
    // This is not a sound file, so a run that wrote OUT after all would be sure to change it. The
    // case that links a report to OUT also needs it to exist.
    WriteFile(dir.File("out.wav"), "the previous result");
    const std::vector<std::string> arguments = c.setUp(dir);
    // Taken only after the set-up, which adds files, links and directories of its own.
    const auto before = dir.Snapshot();

    const HostResult run = RunHost(arguments);

    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    // Must stop the test for the next check to mean anything: with empty text, find returns npos
    // and size() - 1 wraps round to the same value, so the two would agree.
    ASSERT_FALSE(run.err.empty());
    // The first line feed is also the last character, so the message is exactly one line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    for (const std::string& mention : c.mentions) {
        EXPECT_NE(run.err.find(mention), std::string::npos) << "no '" << mention << "' in: " << run.err;
    }
    EXPECT_EQ(dir.Snapshot(), before);
}

// Builds the command line as process, options, IN, OUT. The options are taken by value because the
// list is extended in place.
std::vector<std::string> Process(const ScratchDirectory& dir, std::vector<std::string> options,
                                 const std::string& out = "out.wav")
{
    options.insert(options.begin(), "process");
    options.push_back(dir.File("in.wav"));
    // A lone dash means standard output and must not be turned into a path in the scratch
    // directory.
    options.push_back(out == "-" ? out : dir.File(out));
    return options;
}

INSTANTIATE_TEST_SUITE_P(
    Run, SameFile,
    ::testing::Values(
        // A report's or picture's name must end as its kind does, so an
        // input is met under such a name.
        SameFileCase{"report_over_the_input",
                     [](const auto& dir) {
                         WriteStereo(dir.File("take.json"));
                         return std::vector<std::string>{"process", "--report", dir.File("take.json"),
                                                         dir.File("take.json"), dir.File("out.wav")};
                     },
                     {"--report '", "take.json' would be written over IN '"}},
        SameFileCase{"plot_over_the_input_by_another_spelling",
                     [](const auto& dir) {
                         // The directory has to exist, or the system could not resolve the path
                         // that goes through it and back.
                         mkdir(dir.File("sub").c_str(), 0755);
                         WriteStereo(dir.File("take.png"));
                         return std::vector<std::string>{"process", "--plot", dir.File("sub/../take.png"),
                                                         dir.File("take.png"), dir.File("out.wav")};
                     },
                     {"--plot '", "would be written over IN '"}},
        SameFileCase{"report_over_a_hard_link_of_the_input",
                     [](const auto& dir) {
                         // A hard link has no target to follow: both names are equal entries for
                         // one file, so comparing paths, even resolved ones, would not find the
                         // clash.
                         EXPECT_EQ(link(dir.File("in.wav").c_str(), dir.File("alias.json").c_str()), 0);
                         return Process(dir, {"--report", dir.File("alias.json")});
                     },
                     {"would be written over IN '"}},
        SameFileCase{"plot_through_a_symbolic_link_to_the_input",
                     [](const auto& dir) {
                         // The target is relative, so it is looked up in the directory of the link
                         // and not in the one the test runs in.
                         EXPECT_EQ(symlink("in.wav", dir.File("link.png").c_str()), 0);
                         return Process(dir, {"--plot", dir.File("link.png")});
                     },
                     {"would be written over IN '"}},
        SameFileCase{"report_over_the_preset",
                     [](const auto& dir) {
                         // The preset is reached through a link because a report's name has to end
                         // in .json while the preset's ends in .xml.
                         WriteFile(dir.File("p.xml"), "<Preset><Delay Value=\"3\"/></Preset>");
                         EXPECT_EQ(symlink("p.xml", dir.File("r.json").c_str()), 0);
                         return Process(dir, {"--preset", dir.File("p.xml"), "--report", dir.File("r.json")});
                     },
                     {"would be written over --preset '"}},
        SameFileCase{"analyze_report_over_its_file",
                     [](const auto& dir) {
                         WriteStereo(dir.File("take.json"));
                         return std::vector<std::string>{"analyze", "--report", dir.File("take.json"),
                                                         dir.File("take.json")};
                     },
                     {"would be written over FILE '"}},
        SameFileCase{"report_over_out",
                     [](const auto& dir) {
                         // OUT exists already from an earlier run, so the clash is between two
                         // existing names for one file.
                         EXPECT_EQ(link(dir.File("out.wav").c_str(), dir.File("r.json").c_str()), 0);
                         return Process(dir, {"--report", dir.File("r.json")});
                     },
                     {"OUT '", "' and --report '", "' are the same file"}},
        // One of the two names is then the wrong kind.
        SameFileCase{"report_and_plot_into_one_new_file",
                     [](const auto& dir) {
                         return Process(dir, {"--report", dir.File("r.json"), "--plot", dir.File("r.json")});
                     },
                     {"--plot writes only .png files"}},
        SameFileCase{"report_and_plot_through_a_dangling_link_and_its_target",
                     [](const auto& dir) {
                         // Nothing exists at the link's target yet, so there is no file whose
                         // identity could be compared. The host has to see that writing through
                         // the link would create the very file --plot names.
                         EXPECT_EQ(symlink("target.png", dir.File("link.json").c_str()), 0);
                         return Process(dir, {"--report", dir.File("link.json"), "--plot", dir.File("target.png")});
                     },
                     {"are the same file"}},
        SameFileCase{"analyze_report_and_plot_into_one_file",
                     [](const auto& dir) {
                         // Names without any extension get past the check on their kind, so here
                         // the clash itself is what must be reported.
                         return std::vector<std::string>{"analyze", "--report", dir.File("r"), "--plot", dir.File("r"),
                                                         dir.File("in.wav")};
                     },
                     {"are the same file"}},
        SameFileCase{"plot_and_out_both_on_standard_output",
                     [](const auto& dir) { return Process(dir, {"--plot", "-"}, "-"); },
                     {"OUT and --plot would both go to standard output"}},
        SameFileCase{"analyze_report_on_standard_output_beside_its_figures",
                     [](const auto& dir) {
                         // The analyze command prints its figures on standard output unasked, so a
                         // report sent there would be mixed with them.
                         return std::vector<std::string>{"analyze", "--report", "-", dir.File("in.wav")};
                     },
                     {"the figures and --report would both go to standard output"}},
        SameFileCase{"report_on_standard_output_by_another_name",
                     [](const auto& dir) { return Process(dir, {"--report", "/dev/stdout"}, "-"); },
                     {"OUT (standard output) and --report '/dev/stdout' are the same file"}},
        SameFileCase{"batch_report_over_one_of_the_outputs",
                     [](const auto& dir) {
                         // With -o the output's name is made from the directory and the input's
                         // name, giving wide/in.wav. That file does not exist yet, so the link to
                         // it dangles until the run would write it.
                         mkdir(dir.File("wide").c_str(), 0755);
                         EXPECT_EQ(symlink("wide/in.wav", dir.File("r.json").c_str()), 0);
                         return std::vector<std::string>{"process", "-o", dir.File("wide"), "--report",
                                                         dir.File("r.json"), dir.File("in.wav")};
                     },
                     {"OUT '", "' and --report '", "' are the same file"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are plain text, with a prefix in place of the directory, which is not known when
// the cases are listed. The size limit is empty unless a case sets it, and one does.
struct FailingOutputCase {
    const char* name;
    // Arguments; "DIR/" stands for the scratch directory, which holds
    // in.wav and, from an earlier run, out.wav and r.json.
    std::vector<std::string> arguments;
    std::string mention;
    std::optional<rlim_t> fileSizeLimit = {};
};

void PrintTo(const FailingOutputCase& c, std::ostream* os) { *os << c.name; }

class FailingOutput : public ::testing::TestWithParam<FailingOutputCase> {};

// One output that cannot be written keeps every other output of the run
// from taking its place: the earlier results all stay as they were.
TEST_P(FailingOutput, LeavesEveryOtherOutputAsItWas)
{
    const FailingOutputCase& c = GetParam();
    ScratchDirectory dir;
    WriteStereo(dir.File("in.wav"));
    WriteFile(dir.File("out.wav"), "the previous result");
    WriteFile(dir.File("r.json"), "the previous report");
    const auto before = dir.Snapshot();
    // Without it the report and notes on stderr would break the check for a single line.
    std::vector<std::string> arguments{"--quiet"};
    // The loop takes a copy of each argument, since the case itself is const. "DIR/in.wav" loses
    // its first four characters and becomes in.wav in the scratch directory; "/dev/full" has no
    // such prefix and stays as it is.
    for (std::string argument : c.arguments) {
        if (argument.rfind("DIR/", 0) == 0) argument = dir.File(argument.substr(4));
        arguments.push_back(argument);
    }
    ChildSetup child;
    child.fileSizeLimit = c.fileSizeLimit;

    const HostResult run = RunHost(arguments, {}, child);

    // A failure while working gives 1, in contrast to the 2 of a run refused for its arguments.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(c.mention), std::string::npos) << run.err;
    // The comparison also shows that no new file, such as p.png or a half-written one, has stayed
    // behind.
    EXPECT_EQ(dir.Snapshot(), before);
}

// On Linux /dev/full can be opened like any file but fails each write with "No space left on
// device". The failure thus comes while an output is being written, and not when it is opened.
// Each kind of output takes its turn at failing: report, picture and OUT.
INSTANTIATE_TEST_SUITE_P(
    Run, FailingOutput,
    ::testing::Values(
        FailingOutputCase{"report_onto_a_full_device",
                          {"process", "--report", "/dev/full", "DIR/in.wav", "DIR/out.wav"},
                          "/dev/full: write failed: No space left on device"},
        FailingOutputCase{"plot_onto_a_full_device",
                          {"process", "--report", "DIR/r.json", "--plot", "/dev/full", "DIR/in.wav", "DIR/out.wav"},
                          "/dev/full: write failed"},
        // The picture (tens of kilobytes of noise) passes the limit where
        // OUT (8 kB) and the report do not.
        FailingOutputCase{"plot_beyond_the_file_size_limit",
                          {"process", "--report", "DIR/r.json", "--plot", "DIR/p.png", "DIR/in.wav", "DIR/out.wav"},
                          "p.png: write failed: File too large",
                          32 * 1024},
        FailingOutputCase{"out_onto_a_full_device",
                          {"process", "--report", "DIR/r.json", "DIR/in.wav", "/dev/full"},
                          "/dev/full: write failed"},
        FailingOutputCase{"analyze_plot_onto_a_full_device",
                          {"analyze", "--report", "DIR/r.json", "--plot", "/dev/full", "DIR/in.wav"},
                          "/dev/full: write failed"}),
    [](const auto& info) { return std::string(info.param.name); });

// The commands that print their result: a standard output that cannot
// take it fails the run, in one line.
TEST(StandardOutput, AResultThatCannotBeWrittenFailsTheRun)
{
    ScratchDirectory dir;
    WriteStereo(dir.File("in.wav"));
    // These commands need no output file, so standard output is the one place where they can fail
    // to deliver.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"formats"}, {"preset", "--delay", "9"}, {"--help"}, {"--version"}, {"analyze", dir.File("in.wav")}}) {
        ChildSetup child;
        child.standardOutput = "/dev/full";
        const HostResult run = RunHost(arguments, {}, child);
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        // Only the start is compared, which leaves the system's own wording of the reason open.
        EXPECT_EQ(run.err.rfind("sorvanta: standard output: write failed", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

// What stays allowed: OUT over IN itself, and any number of outputs
// thrown away into the null device.
TEST(SameFile, OutputMayBeTheInputAndTheNullDeviceTakesAnyNumber)
{
    ScratchDirectory dir;
    WriteStereo(dir.File("in.wav"));
    const HostResult overInput = RunHost({"-q", "process", dir.File("in.wav"), dir.File("in.wav")});
    EXPECT_EQ(overInput.exitCode, 0) << overInput.err;
    // Three outputs name the same device, which anywhere else would be refused as one file. The
    // names also end in neither .json nor .png, and that must not matter here.
    const HostResult discarded =
        RunHost({"-q", "process", "--report", "/dev/null", "--plot", "/dev/null", dir.File("in.wav"), "/dev/null"});
    EXPECT_EQ(discarded.exitCode, 0) << discarded.err;
    // Only in.wav is left: neither run may leave a temporary file behind, and the second must not
    // create anything next to it.
    EXPECT_EQ(dir.Snapshot().size(), 1u);
}

} // namespace
} // namespace sorvanta::test
