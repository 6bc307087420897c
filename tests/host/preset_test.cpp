// Parameters and presets end to end: the real executable and plug-in on
// preset files made here, the sound checked against the model of the mix,
// presets saved, converted and refused.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <string>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/host/reference_mix.h"
#include "tests/host/sound_files.h"

namespace sorvanta::test {
namespace {

// Samples are stored as 64-bit floating point, so the file format itself rounds no double, and
// PresetWidening can compare its output with EXPECT_EQ instead of a tolerance.
constexpr int kFormat = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
constexpr int kRate = 44100;

// The 2 * 3000 samples over two channels make 3000 frames, about 68 ms at 44100 Hz. Rows that
// delay by 250 or 300 ms therefore ask for more than the whole length of the input.
Sound StereoNoise() { return Sound{kFormat, 2, kRate, Noise(kFormat, 2 * 3000, 5)}; }

// Factors as the plug-in makes them from stored percent.
double Percent(int value) { return value * 0.01; }

// One row of the table below. The files are written into a fresh directory, the options go in
// front of the process command, and expected is what the model of the mix is given to compute the
// same output. The name also becomes part of the test's name, so it must be unique in the suite
// and hold only letters, digits and underscores.
struct WideningCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // name, contents
    std::vector<std::string> options;  // "DIR/" stands for the directory
    testing::Controls expected;
    // Looked for as a substring anywhere in stderr, so a row doesn't depend on the wording of the
    // summary printed around it.
    const char* note = "";  // what stderr must say besides the summary
};

// GoogleTest finds this overload through the argument's namespace and uses it to show the
// parameter. Without it a failure would dump the raw bytes of the struct, pointers included.
void PrintTo(const WideningCase& c, std::ostream* os) { *os << c.name; }

// Turns the placeholder paths of a row into real ones: "DIR/bank.ini" becomes
// dir.File("bank.ini"), while "--section" passes through as it is. Only a leading "DIR/" counts,
// so a path joined to its option, as in "--preset=DIR/p.ini", would stay unreplaced.
std::vector<std::string> InDirectory(const std::vector<std::string>& options, const ScratchDirectory& dir)
{
    std::vector<std::string> result;
    for (std::string option : options) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for a prefix.
        if (option.rfind("DIR/", 0) == 0) option = dir.File(option.substr(4));
        result.push_back(option);
    }
    return result;
}

class PresetWidening : public ::testing::TestWithParam<WideningCase> {};

// Each row runs the host once and compares the sound it writes with Widen applied to the same
// input. The model gets the factors and the delay from the row, not from the preset, so a value
// misread from a file or lost to an option shows up as different samples.
TEST_P(PresetWidening, OutputIsTheMixOfThePresetAndTheOptions)
{
    const WideningCase& c = GetParam();
    ScratchDirectory dir;
    for (const auto& [name, contents] : c.files) WriteFile(dir.File(name), contents);
    const Sound input = StereoNoise();
    WriteSound(dir.File("in.wav"), input);

    std::vector<std::string> arguments = InDirectory(c.options, dir);
    arguments.insert(arguments.end(), {"process", dir.File("in.wav"), dir.File("out.wav")});
    const HostResult run = RunHost(arguments);
    // An assertion rather than an expectation: after a failed run there may be no out.wav for
    // ReadSound to open.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;

    const Sound output = ReadSound(dir.File("out.wav"));
    // The comparison is exact, so the model has to round as the plug-in does, operation by
    // operation. That is why the rows build their factors with Percent instead of writing decimals
    // for stored values.
    EXPECT_EQ(output.samples, Widen(input.samples, kRate, c.expected)) << c.expected;
}

// Its LF line ends and leading comment let the saving tests see what a save rewrites and what it
// keeps. The text is 125 bytes long, and the file-size test pads it to chosen sizes, so a change
// in length shifts the sums there.
const char* const kBank =
    "; presets for the widener\n"
    "[Narrow]\nDryOut=100\nExVol=20\nDelay=3\nFacFading=90\n"
    "[Wide]\nDryOut=90\nExVol=60\nDelay=-20\nFacFading=10\n";

// The third expected value is the delay in milliseconds with its sign. A row that sets no ExVol
// expects the built-in 0.8. In ini_section the option says "wide" and the file says [Wide], so
// section names have to match regardless of case. Where a preset and an option both give a value,
// the option's is expected: ini_with_an_option stores ExVol=60, passes 25 and expects Percent(25).
INSTANTIATE_TEST_SUITE_P(
    Presets, PresetWidening,
    ::testing::Values(
        WideningCase{"options_alone", {}, {"--dry-out", "50", "--ex-vol", "30", "--delay", "-12"},
                     {Percent(50), Percent(30), -12}},
        WideningCase{"stored_names_as_options", {}, {"--DryOut=100", "--ExVol=0", "--Delay=250"},
                     {Percent(100), Percent(0), 250}},
        WideningCase{"delay_zero_passes_stereo", {}, {"--dry-out", "70", "--delay", "0"}, {Percent(70), 0.8, 0}},
        WideningCase{"ini_section", {{"bank.ini", kBank}}, {"--preset", "DIR/bank.ini", "--section", "wide"},
                     {Percent(90), Percent(60), -20}},
        WideningCase{"ini_only_section_needs_no_name",
                     {{"one.ini", "[Solo]\nDryOut=80\nExVol=40\nDelay=9\nFacFading=90\n"}},
                     {"--preset", "DIR/one.ini"},
                     {Percent(80), Percent(40), 9}},
        // What Notepad writes: the plug-in reads it as the platform does.
        WideningCase{"ini_with_a_utf8_mark", {{"bom.ini", "\xEF\xBB\xBF[Wide]\r\nDryOut=90\r\nExVol=60\r\nDelay=-20\r\n"
                                                        "FacFading=10\r\n"}},
                     {"--preset", "DIR/bom.ini"},
                     {Percent(90), Percent(60), -20}},
        WideningCase{"ini_with_a_utf8_mark_and_an_option", {{"bom.ini", "\xEF\xBB\xBF[Wide]\nDryOut=90\nExVol=60\n"
                                                                     "Delay=-20\nFacFading=10\n"}},
                     {"--preset", "DIR/bom.ini", "--delay", "7"},
                     {Percent(90), Percent(60), 7}},
        WideningCase{"ini_section_name_with_control_characters",
                     {{"p.ini", "[\vW\x01ide\x1a]\nDryOut=90\nExVol=60\nDelay=-20\nFacFading=10\n"}},
                     {"--preset", "DIR/p.ini"},
                     {Percent(90), Percent(60), -20}},
        WideningCase{"stored_values_as_they_are", {{"p.ini", "[Loud]\nDryOut=150\nDelay=300\n"}},
                     {"--stored-values-as-is", "--preset", "DIR/p.ini"},
                     {Percent(150), 0.8, 300}},
        WideningCase{"option_in_place_of_a_stored_value_out_of_range", {{"p.ini", "[Loud]\nDryOut=150\nDelay=7\n"}},
                     {"--preset", "DIR/p.ini", "--dry-out", "40"},
                     {Percent(40), 0.8, 7}},
        WideningCase{"ini_with_an_option", {{"bank.ini", kBank}},
                     {"--preset", "DIR/bank.ini", "--section", "Wide", "--ex-vol", "25"},
                     {Percent(90), Percent(25), -20}},
        WideningCase{"xml", {{"p.xml", "<Preset><DryOut Value=\"80\"/><ExVol Value=\"40\"/><Delay Value=\"-7\"/>"
                                       "<FacFading Value=\"90\"/></Preset>"}},
                     {"--preset", "DIR/p.xml"},
                     {Percent(80), Percent(40), -7}},
        // The entry no option touches keeps its stored value exactly: 29
        // would come back as 28 from a record.
        WideningCase{"xml_with_an_option_keeps_the_other_entries",
                     {{"p.xml", "<Bank name=\"mine\"><dryout Value=\"29\"/><EXVOL Value=\"58\"/><Delay Value=\"-7\"/>"
                                "<FacFading Value=\"90\"/></Bank>"}},
                     {"--preset", "DIR/p.xml", "--delay", "8"},
                     {Percent(29), Percent(58), 8}},
        WideningCase{"xml_lacking_entries_takes_the_defaults",
                     {{"p.xml", "<Preset><Delay Value=\"11\"/><ExVol Other=\"1\"/></Preset>"}},
                     {"--preset", "DIR/p.xml"},
                     {1.0, 0.8, 11},
                     "p.xml: lacks DryOut, ExVol and FacFading; the built-in settings stand in\n"},
        WideningCase{"ini_lacking_entries_takes_the_defaults", {{"p.ini", "[Wide]\nDryOut=60\n"}},
                     {"--preset", "DIR/p.ini", "--delay", "-4"},
                     {Percent(60), 0.8, -4},
                     "p.ini [Wide]: lacks ExVol and FacFading; the built-in settings stand in\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines `preset` prints for the four stored values.
std::string Shown(int dryOut, int exVol, int delay, int facFading)
{
    // Labels are padded so that the values start in the twelfth column. The text has no place for
    // the "(given as 29)" remark, so a test that expects one spells its output out.
    return "DryOut     " + std::to_string(dryOut) + " %\nExVol      " + std::to_string(exVol) + " %\nDelay      " +
           std::to_string(delay) + " ms\nFacFading  " + std::to_string(facFading) + " %\n";
}

// These are the values that stand in for entries a preset lacks, so changing a built-in setting
// also means changing the rows above that expect 1.0 and 0.8.
TEST(PresetCommand, ShowsTheBuiltInSettingsWithoutAPreset)
{
    const HostResult run = RunHost({"preset"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, Shown(100, 80, 6, 90));
    EXPECT_EQ(run.err, "");
}

// The README's examples hold what it says they hold.
TEST(PresetCommand, ReadsTheExamplePresets)
{
    // Both examples are checked against one set of values, so they must be edited together.
    // SORVANTA_EXAMPLES_DIR is joined to the file name by literal concatenation and so has to be
    // defined as a quoted string. The path at index 1 tells in a failure which example was read.
    for (const std::vector<std::string>& preset :
         {std::vector<std::string>{"--preset", SORVANTA_EXAMPLES_DIR "/presets.ini", "--section", "Wide"},
          std::vector<std::string>{"--preset", SORVANTA_EXAMPLES_DIR "/wide.xml"}}) {
        std::vector<std::string> arguments{"preset"};
        arguments.insert(arguments.end(), preset.begin(), preset.end());
        const HostResult run = RunHost(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, Shown(90, 70, 12, 90)) << preset[1];
        EXPECT_EQ(run.err, "") << preset[1];
    }
}

// The plug-in reads lines as the profile functions end them, and so does
// the host, which would otherwise report entries as missing that were read.
TEST(PresetCommand, ReadsIniFilesWithEveryKindOfLineEnd)
{
    for (const char* end : {"\n", "\r\n", "\r"}) {
        ScratchDirectory dir;
        WriteFile(dir.File("p.ini"), std::string("[Wide]") + end + "DryOut=90" + end + "ExVol=70" + end +
                                         "Delay=-12" + end + "FacFading=33" + end);
        const HostResult run = RunHost({"preset", "--preset", dir.File("p.ini")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, Shown(90, 70, -12, 33));
        EXPECT_EQ(run.err, "");
    }
}

// Three runs pass the settings along: XML into a section of a new INI file, that section into a
// second XML file, and that file to the screen. ExVol loses one percent in the first step only:
// 0.29 times 100 falls just below 29 in double arithmetic and 28 comes out, whereas 28 stays 28
// through the later runs.
TEST(PresetCommand, ConvertsBetweenXmlAndIniAndBack)
{
    ScratchDirectory dir;
    WriteFile(dir.File("start.xml"), "<Preset><DryOut Value=\"75\"/><ExVol Value=\"29\"/><Delay Value=\"-30\"/>"
                                     "<FacFading Value=\"12\"/></Preset>");

    const HostResult toIni = RunHost({"preset", "--preset", dir.File("start.xml"), "--save-preset",
                                      dir.File("bank.ini"), "--save-section", "Mine"});
    ASSERT_EQ(toIni.exitCode, 0) << toIni.err;
    // ExVol 29 becomes the factor 0.29, which saves as 28.
    EXPECT_EQ(toIni.out, "DryOut     75 %\nExVol      28 %  (given as 29)\nDelay      -30 ms\nFacFading  12 %\n");
    EXPECT_NE(toIni.err.find("wrote " + dir.File("bank.ini")), std::string::npos) << toIni.err;
    // The INI file is only sampled for its section name and one value; reading it back in the next
    // run checks the rest.
    const std::string ini = ReadFile(dir.File("bank.ini"));
    EXPECT_NE(ini.find("[Mine]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Delay=-30"), std::string::npos) << ini;

    const HostResult toXml = RunHost({"preset", "--preset", dir.File("bank.ini"), "--section", "mine",
                                      "--save-preset", dir.File("back.xml")});
    ASSERT_EQ(toXml.exitCode, 0) << toXml.err;
    EXPECT_EQ(toXml.out, Shown(75, 28, -30, 12));
    // Compared whole, so this fixes the layout of a saved XML preset down to its indentation and
    // final line end.
    EXPECT_EQ(ReadFile(dir.File("back.xml")),
              "<?xml version=\"1.0\"?>\n<Preset>\n  <DryOut Value=\"75\" />\n  <ExVol Value=\"28\" />\n"
              "  <Delay Value=\"-30\" />\n  <FacFading Value=\"12\" />\n</Preset>\n");

    const HostResult shown = RunHost({"preset", "--preset", dir.File("back.xml")});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out, Shown(75, 28, -30, 12));
    EXPECT_EQ(shown.err, "");
}

// Reads Narrow, changes its delay and saves the result under a new name in the same file, so the
// file is both source and target. Afterwards the new section must hold -5, Narrow its old 3, and
// Wide all its own values.
TEST(PresetCommand, SavingIntoAnIniFileKeepsItsOtherSections)
{
    ScratchDirectory dir;
    WriteFile(dir.File("bank.ini"), kBank);
    // Set explicitly because the mode of a newly created file depends on the umask. A save that
    // replaced the file without carrying its permissions over would be likely to show a different
    // mode below.
    chmod(dir.File("bank.ini").c_str(), 0640);

    const HostResult run = RunHost({"--quiet", "preset", "--preset", dir.File("bank.ini"), "--section", "Narrow",
                                    "--delay", "-5", "--save-preset", dir.File("bank.ini"), "--save-section",
                                    "Narrow left"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    struct stat status {};
    ASSERT_EQ(stat(dir.File("bank.ini").c_str(), &status), 0);
    // st_mode also holds the file type, which the mask removes before the comparison.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    for (const auto& [section, shown] : {std::pair{"Narrow left", Shown(100, 20, -5, 90)},
                                        {"Narrow", Shown(100, 20, 3, 90)}, {"Wide", Shown(90, 60, -20, 10)}}) {
        const HostResult read = RunHost({"preset", "--preset", dir.File("bank.ini"), "--section", section});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.out, shown) << section;
    }
}

// Saves that overlap each put back the file as they read it; without a
// lock most sections of a round were lost.
TEST(PresetCommand, ConcurrentSavesIntoOneIniFileKeepEverySection)
{
    // Must stay at 10 or below: each saver stores 10 * round + i, and only with i under 10 does
    // every round give every saver a new number. Saver 3 stores 3, 13 and 23, so a section left
    // over from an earlier round can't pass for a fresh save.
    constexpr int kSavers = 8;
    ScratchDirectory dir;
    WriteFile(dir.File("bank.ini"), kBank);
    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<HostProcess>> savers;
        for (int i = 0; i < kSavers; ++i) {
            savers.push_back(std::make_unique<HostProcess>(std::vector<std::string>{
                "--quiet", "preset", "--delay", std::to_string(10 * round + i), "--save-preset", dir.File("bank.ini"),
                "--save-section", "Saver " + std::to_string(i)}));
        }
        // Waiting has a loop of its own so that the runs can overlap. Waiting right after each
        // start would put the saves one after another, and the lock would never be contended.
        for (auto& saver : savers) {
            const HostResult run = saver->Wait();
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
        const std::string bank = ReadFile(dir.File("bank.ini"));
        for (int i = 0; i < kSavers; ++i) {
            // The text sought runs unbroken from the section's header to its Delay, so a value
            // that landed in another saver's section doesn't count. The CR LF line ends are those
            // the plug-in writes.
            EXPECT_NE(bank.find("[Saver " + std::to_string(i) + "]\r\nDryOut=100\r\nExVol=80\r\nDelay=" +
                                std::to_string(10 * round + i) + "\r\n"),
                      std::string::npos)
                << "round " << round << ", saver " << i << ":\n" << bank;
        }
        EXPECT_NE(bank.find("[Wide]\r\nDryOut=90\r\n"), std::string::npos) << bank;
    }
    // Only bank.ini may remain; a lock file or a temporary copy left beside it would raise the
    // count.
    EXPECT_EQ(dir.Snapshot().size(), 1u);
}

// A file-size limit (ulimit -f) cuts the plug-in's writes short, without
// a word from it: a save that does not come out whole is refused, and
// neither the limit's signal nor a cut file ends the run.
TEST(PresetCommand, SavingPastAFileSizeLimitIsRefusedInOneLine)
{
    // The number is repeated in the message below, and the bank sizes are chosen around it, so all
    // of them have to change together.
    constexpr rlim_t kLimit = 400;
    const std::string limit = "File too large (the file-size limit, ulimit -f, is 400 bytes)";
    // Banks of about the limit's size: a comment line pads kBank out.
    const auto bank = [](std::size_t size) {
        // One byte is taken off for the line end after the padding: for 370 bytes, 370 - 125 - 1
        // gives 244 semicolons. The size must be larger than kBank's length, since the subtraction
        // is unsigned and would wrap. A line starting with a semicolon is a comment, so the
        // presets are the same at every size.
        const std::string padding = std::string(size - std::char_traits<char>::length(kBank) - 1, ';');
        return padding + "\n" + kBank;
    };
    // The first two banks fit under 400 bytes as they stand, so only the save itself can fail.
    // Saving Narrow in place into 395 bytes adds one for Delay=-5 in place of Delay=3 and one CR
    // for each of 12 lines, which makes 408. At 450 bytes even the unchanged copy is too large,
    // hence the different message naming TMPDIR.
    const struct {
        const char* name;
        std::string bank;
        const char* section;
        std::string message;  // after "sorvanta: ", {dir} standing for the directory
    } cases[] = {
        // The new section at the end would be cut.
        {"new_section", bank(370), "Mine", "{dir}/bank.ini: cannot save: " + limit},
        // A section saved in place, and the plug-in's CR LF line ends
        // would push the last section past the limit.
        {"section_in_place", bank(395), "Narrow", "{dir}/bank.ini: cannot save: " + limit},
        // The copy the plug-in writes into does not fit.
        {"copy", bank(450), "Mine", "$TMPDIR ({dir}/tmp): cannot hold the copy of {dir}/bank.ini: " + limit},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        // The temporary directory lies inside the scratch directory, so the snapshot comparison
        // also catches a partial copy left in it.
        ASSERT_EQ(mkdir(dir.File("tmp").c_str(), 0700), 0);
        WriteFile(dir.File("bank.ini"), c.bank);
        const auto before = dir.Snapshot();
        ChildSetup child;
        child.fileSizeLimit = kLimit;
        const HostResult run =
            RunHost({"--quiet", "preset", "--delay", "-5", "--save-preset", dir.File("bank.ini"), "--save-section",
                     c.section},
                    {"TMPDIR=" + dir.File("tmp")}, child);
        std::string message = "sorvanta: " + c.message + "\n";
        // Replaces each occurrence in turn, as the message for the copy holds the placeholder
        // twice. The 5 is the length of "{dir}".
        for (auto at = message.find("{dir}"); at != std::string::npos; at = message.find("{dir}", at)) {
            message.replace(at, 5, dir.Path());
        }
        // Writing past the limit raises SIGXFSZ, which ends a process by default. Such a run would
        // have no exit code of its own, so the signal is checked separately.
        EXPECT_EQ(run.killedBy, 0) << c.name;
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.err, message) << c.name;
        EXPECT_EQ(dir.Snapshot(), before) << c.name;
    }
}

// Saving keeps the other sections only where the plug-in's profile
// functions can keep them: text of 16 bits would be rewritten byte by byte.
TEST(PresetCommand, SavingIntoAUtf16IniFileIsRefused)
{
    ScratchDirectory dir;
    // The length has to be given because the text holds zero bytes, and a string built from the
    // bare literal would end at the first of them. Two bytes of mark and five characters of two
    // bytes each make 12.
    const std::string utf16("\xFF\xFE[\0A\0]\0\r\0\n\0", 12);
    WriteFile(dir.File("bank.ini"), utf16);
    const HostResult run = RunHost({"preset", "--save-preset", dir.File("bank.ini"), "--save-section", "Mine"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "sorvanta: " + dir.File("bank.ini") +
                           ": UTF-16 text; an INI preset is 8-bit text (ASCII or UTF-8)\n");
    EXPECT_EQ(ReadFile(dir.File("bank.ini")), utf16);
    EXPECT_EQ(dir.Snapshot().size(), 1u);
}

// A file from Notepad keeps its mark, and the plug-in reads it back.
TEST(PresetCommand, SavingIntoAMarkedIniFileKeepsTheMark)
{
    ScratchDirectory dir;
    WriteFile(dir.File("bank.ini"), std::string("\xEF\xBB\xBF") + kBank);
    const HostResult run = RunHost({"--quiet", "preset", "--delay", "-5", "--save-preset", dir.File("bank.ini"),
                                    "--save-section", "Mine"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string saved = ReadFile(dir.File("bank.ini"));
    // The file has to begin with the mark, the comment and the first section in their old order,
    // now with CR LF line ends.
    EXPECT_EQ(saved.rfind("\xEF\xBB\xBF; presets for the widener\r\n[Narrow]\r\n", 0), 0u) << saved;
    // Searching from position 1 skips the mark at the start, so this finds a second one written
    // further on.
    EXPECT_EQ(saved.find("\xEF\xBB\xBF", 1), std::string::npos) << saved;
    for (const auto& [section, shown] : {std::pair{"Mine", Shown(100, 80, -5, 90)}, {"Narrow", Shown(100, 20, 3, 90)}}) {
        const HostResult read = RunHost({"preset", "--preset", dir.File("bank.ini"), "--section", section});
        ASSERT_EQ(read.exitCode, 0) << read.err;
        EXPECT_EQ(read.out, shown) << section;
    }
}

// The longest line a Delay can ask for at 44100 Hz, 34.4 GB, is refused
// before the plug-in tries to allocate it, where the machine has less.
TEST(PresetCommand, ADelayLineLargerThanTheMemoryIsRefusedBeforeAllocating)
{
    // Multiplied as doubles, which can't overflow for large memories. With room for the line the
    // host would have no reason to refuse it, so the test is skipped there.
    const double memory = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
    if (memory >= 34.4e9) GTEST_SKIP() << "the machine has room for the line";
    ScratchDirectory dir;
    // 97391000 ms at 44100 Hz is 4294943100 frames, just under 2 to the power of 32. At 8 bytes
    // each that is the 34.4 GB the message names.
    WriteFile(dir.File("p.ini"), "[Long]\nDelay=97391000\n");
    WriteSound(dir.File("in.wav"), StereoNoise());
    const HostResult run = RunHost({"--stored-values-as-is", "--preset", dir.File("p.ini"), "process",
                                    dir.File("in.wav"), dir.File("out.wav")});
    EXPECT_EQ(run.exitCode, 1);
    // Only the beginning is compared, since the message goes on with the memory of the machine the
    // test runs on.
    EXPECT_EQ(run.err.rfind("sorvanta: " + dir.File("p.ini") + " [Long]: Delay 97391000 ms makes a delay line of "
                            "34.4 GB at 44100 Hz, more than this machine's ", 0), 0u) << run.err;
    // The preset and the input are the two files, so no output file was begun.
    EXPECT_EQ(dir.Snapshot().size(), 2u);
}

// One refused run. Exit code 2 belongs to rows whose options are wrong or don't go together, 1 to
// rows that fail over a file or a value stored in it. Each of the mentions must appear somewhere
// in the message, in no particular order.
struct BrokenCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> files;  // name, contents
    std::vector<std::string> arguments;  // "DIR/" stands for the directory
    int exitCode;
    std::vector<std::string> mentions;   // "DIR/" likewise
    bool littleMemory = false;
};

#if defined(__SANITIZE_ADDRESS__)
#define SORVANTA_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature where GCC defines a macro. The check is nested because a
// preprocessor without __has_feature couldn't parse the call, even behind a defined() on the same
// line.
#define SORVANTA_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

// Caps the address space of this process and of those it starts while it
// lives.
class AddressSpaceLimit {
public:
    // Lowers only the soft limit. The hard one stays, because an unprivileged process couldn't
    // raise it again and the destructor would fail to restore the old state. The cap is clamped to
    // the hard limit since setrlimit refuses a soft limit above it.
    explicit AddressSpaceLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_AS, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = std::min<rlim_t>(bytes, saved_.rlim_max);
        setrlimit(RLIMIT_AS, &limited);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }
    // A copy would put the saved limit back when it was destroyed, while the original still
    // counted on the cap.
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit saved_{};
};

// Runs the host with allocations beyond a gigabyte or two failing, so that
// a delay line too long to allocate is one on any machine, however much
// memory it has and however freely it promises more.
HostResult RunWithLittleMemory(const std::vector<std::string>& arguments)
{
#if defined(SORVANTA_UNDER_ADDRESS_SANITIZER)
    // The sanitizer reserves far more address space than any cap allows,
    // and caps allocations itself.
    const char* options = std::getenv("ASAN_OPTIONS");
    // Options already in the environment are kept, with these added after a colon. Returning null
    // makes the refused allocation look like an ordinary failure to the code under test, where the
    // sanitizer would otherwise end the process.
    HostResult run = RunHost(arguments, {std::string("ASAN_OPTIONS=") + (options != nullptr ? std::string(options) + ":" : "") +
                                         "allocator_may_return_null=1:max_allocation_size_mb=1024"});
    // Its warning about the refused allocation is not the host's.
    std::string err;
    // Copies stderr line by line, leaving out lines that start with "==", as the sanitizer's
    // reports do. For a last line without a line end, find returns npos, the minimum picks the
    // last index, and end becomes the size, so the loop still finishes. On empty output it never
    // starts, which keeps size() - 1 from wrapping.
    for (std::size_t start = 0; start < run.err.size();) {
        const std::size_t end = std::min(run.err.find('\n', start), run.err.size() - 1) + 1;
        if (run.err.compare(start, 2, "==") != 0) err += run.err.substr(start, end - start);
        start = end;
    }
    run.err = err;
    return run;
#else
    // Needs a name: an unnamed temporary would be destroyed at the end of its statement, lifting
    // the cap before the host starts. The 2 is an rlim_t because 2 << 30 doesn't fit in a 32-bit
    // int.
    const AddressSpaceLimit limit(rlim_t{2} << 30);
    return RunHost(arguments);
#endif
}

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenPreset : public ::testing::TestWithParam<BrokenCase> {};

// Holds every refusal to the same form: nothing on stdout, a single short line on stderr starting
// with the program's name, and a directory that looks just as it did before the run.
TEST_P(BrokenPreset, OneLineNamingTheProblemAndNothingWritten)
{
    const BrokenCase& c = GetParam();
    ScratchDirectory dir;
    for (const auto& [name, contents] : c.files) {
        const std::string path = dir.File(name);
        // A name ending in a slash is a directory.
        if (path.back() == '/') {
            mkdir(path.c_str(), 0755);
        } else {
            WriteFile(path, contents);
        }
    }
    WriteSound(dir.File("in.wav"), StereoNoise());
    // Taken after the input is written, so the comparison at the end sees only what the host did.
    const auto before = dir.Snapshot();

    const std::vector<std::string> arguments = InDirectory(c.arguments, dir);
    const HostResult run = c.littleMemory ? RunWithLittleMemory(arguments) : RunHost(arguments);

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, "");
    // Has to stop the test here: on empty output, size() - 1 wraps round to npos, the value find
    // returns for a missing line end, and the next check would pass.
    ASSERT_FALSE(run.err.empty());
    // The first line end must be the last character, which means exactly one complete line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.err.rfind("sorvanta: ", 0), 0u) << run.err;
    // Values from a preset are quoted in messages, so this bound fails if a huge one is printed
    // without being cut.
    EXPECT_LT(run.err.size(), 400u) << run.err.substr(0, 400);
    for (const std::string& mention : InDirectory(c.mentions, dir)) {
        EXPECT_NE(run.err.find(mention), std::string::npos) << "no '" << mention << "' in: " << run.err;
    }
    EXPECT_EQ(dir.Snapshot(), before);
}

const char* const kGoodXml = "<Preset><DryOut Value=\"80\"/></Preset>";
// Kept as a string at namespace scope because its row stores only the c_str() pointer, which has
// to stay valid until the test writes the file. The 10 * 1024 * 1024 characters are the 10485760
// bytes named in the expected message.
const std::string kHugeValueXml = "<Preset><Delay Value=\"" + std::string(10 * 1024 * 1024, 'x') + "\"/></Preset>";
// Eight sections, so that a message listing five of them has to end in "and 3 more".
const char* const kManySections = "[A]\n[B]\n[C]\n[D]\n[E]\n[F]\n[G]\n[H]\n";

// Appends the command after the options, with the placeholders left in place for InDirectory to
// replace once the test has its directory.
std::vector<std::string> Processing(std::vector<std::string> options)
{
    options.insert(options.end(), {"process", "DIR/in.wav", "DIR/out.wav"});
    return options;
}

// Some expected numbers can be worked out. ExVol -20 read as an unsigned 32-bit number is
// 4294967296 - 20 = 4294967276, and a hundredth of that is the factor 42949672.76. A Delay of
// 2000000000 ms divided by 3600000 gives 555.6 hours. Delay 10000000 needs 441000000 frames, which
// at 8 bytes each is about 3.5 GB and so beyond both caps in RunWithLittleMemory. The values 101
// and -251 lie one step outside their ranges.
INSTANTIATE_TEST_SUITE_P(
    Presets, BrokenPreset,
    ::testing::Values(
        BrokenCase{"malformed_xml", {{"p.xml", "<Preset>\n<DryOut Value=\"80\">\n</Preset>\n"}},
                   Processing({"--preset", "DIR/p.xml"}), 1, {"DIR/p.xml: malformed XML at line 3"}},
        BrokenCase{"xml_without_an_element", {{"p.xml", "just words"}}, Processing({"--preset", "DIR/p.xml"}), 1,
                   {"DIR/p.xml: "}},
        BrokenCase{"missing_file", {}, Processing({"--preset", "DIR/none.ini", "--section", "A"}), 1,
                   {"DIR/none.ini: No such file or directory"}},
        BrokenCase{"directory_as_preset", {{"d.xml/", ""}}, Processing({"--preset", "DIR/d.xml"}), 1,
                   {"DIR/d.xml: Is a directory"}},
        BrokenCase{"missing_section", {{"bank.ini", kBank}}, Processing({"--preset", "DIR/bank.ini", "--section", "Huge"}),
                   1, {"DIR/bank.ini: has no section [Huge]"}},
        BrokenCase{"several_sections_and_none_named", {{"bank.ini", kBank}}, Processing({"--preset", "DIR/bank.ini"}), 1,
                   {"DIR/bank.ini: holds 2 presets ([Narrow] and [Wide])", "--section"}},
        BrokenCase{"ini_value_not_a_number", {{"p.ini", "[A]\nDryOut=loud\n"}}, Processing({"--preset", "DIR/p.ini"}),
                   1, {"DIR/p.ini [A]: DryOut is 'loud', not a whole number"}},
        BrokenCase{"xml_value_out_of_range", {{"p.xml", "<P><Delay Value=\"99999999999\"/></P>"}},
                   Processing({"--preset", "DIR/p.xml"}), 1, {"DIR/p.xml: Delay is '99999999999', out of range"}},
        BrokenCase{"huge_value_cut_short", {{"p.xml", kHugeValueXml.c_str()}}, Processing({"--preset", "DIR/p.xml"}),
                   1, {"DIR/p.xml: Delay is 'xxxxxxxx", "...' (10485760 bytes), not a whole number"}},
        BrokenCase{"many_sections_counted", {{"bank.ini", kManySections}}, Processing({"--preset", "DIR/bank.ini"}), 1,
                   {"DIR/bank.ini: holds 8 presets ([A], [B], [C], [D], [E] and 3 more)"}},
        BrokenCase{"section_name_spelled_out", {{"bank.ini", kBank}},
                   Processing({"--preset", "DIR/bank.ini", "--section", "W\x1b[2Jide"}), 1,
                   {"DIR/bank.ini: has no section [W\\x1B[2Jide]"}},
        BrokenCase{"save_section_with_a_line_end", {},
                   {"preset", "--save-preset", "DIR/out.ini", "--save-section", "Mine\n[Other]"}, 2,
                   {"the section to save into holds control characters: 'Mine\\n[Other]'"}},
        BrokenCase{"not_a_preset_file_name", {{"p.txt", kGoodXml}}, Processing({"--preset", "DIR/p.txt"}), 1,
                   {"DIR/p.txt: ", ".ini or .xml"}},
        BrokenCase{"option_out_of_range", {}, Processing({"--ex-vol", "101"}), 2,
                   {"'--ex-vol'", "0 to 100", "'101'", "try 'sorvanta --help'"}},
        BrokenCase{"option_not_a_number", {}, Processing({"--delay", "6ms"}), 2,
                   {"'--delay'", "-250 to 250", "'6ms'", "try 'sorvanta --help'"}},
        BrokenCase{"option_fraction", {}, Processing({"--dry-out=50.5"}), 2, {"'--dry-out'", "'50.5'"}},
        // Stored values the options would refuse, as the plug-in reads them.
        BrokenCase{"stored_ex_vol_below_the_range", {{"p.xml", "<P><ExVol Value=\"-20\"/></P>"}},
                   Processing({"--quiet", "--preset", "DIR/p.xml"}), 1,
                   {"DIR/p.xml: ExVol is -20, which the plug-in reads as 4294967276 % (a factor of 42949672.76); "
                    "--ex-vol takes 0 to 100 (--stored-values-as-is uses stored values as they are)"}},
        BrokenCase{"stored_dry_out_above_the_range", {{"p.ini", "[A]\nDryOut=101\n"}},
                   {"preset", "--preset", "DIR/p.ini"}, 1,
                   {"DIR/p.ini [A]: DryOut is 101, which the plug-in reads as 101 % (a factor of 1.01); --dry-out"}},
        BrokenCase{"stored_delay_beyond_the_range", {{"p.ini", "[A]\nDelay=-251\n"}},
                   Processing({"--preset", "DIR/p.ini"}), 1,
                   {"DIR/p.ini [A]: Delay is -251, which the plug-in reads as a delay of -251 ms; --delay takes -250 "
                    "to 250"}},
        BrokenCase{"stored_delay_of_weeks", {{"p.xml", "<P><Delay Value=\"2000000000\"/></P>"}},
                   Processing({"--preset", "DIR/p.xml", "--ex-vol", "50"}), 1,
                   {"DIR/p.xml: Delay is 2000000000, which the plug-in reads as a delay of 2000000000 ms (555.6 "
                    "hours)"}},
        // As stored, the delay line of a Delay this long cannot be
        // allocated here: either the host finds it larger than the
        // machine's memory or the plug-in fails to allocate it, and the run
        // ends cleanly.
        BrokenCase{"delay_too_long_to_allocate", {{"huge.ini", "[Huge]\nDelay=10000000\n"}},
                   Processing({"--quiet", "--stored-values-as-is", "--preset", "DIR/huge.ini"}), 1,
                   {"DIR/huge.ini [Huge]: ", "Delay", "44100 Hz"},
                   true},
        BrokenCase{"save_to_ini_without_a_section", {{"p.xml", kGoodXml}},
                   {"preset", "--preset", "DIR/p.xml", "--save-preset", "DIR/out.ini"}, 2,
                   {"--save-section", "try 'sorvanta --help'"}},
        BrokenCase{"save_to_an_unknown_kind_of_file", {}, {"preset", "--save-preset", "DIR/out.json"}, 1,
                   {"DIR/out.json: ", ".ini or .xml"}},
        BrokenCase{"save_with_process", {}, Processing({"--save-preset", "DIR/out.xml"}), 2,
                   {"--save-preset", "does nothing with 'process'", "'preset'"}},
        BrokenCase{"save_into_a_missing_directory", {},
                   {"preset", "--save-preset", "DIR/missing/out.xml"}, 1, {"DIR/missing/out.xml: "}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sorvanta::test
