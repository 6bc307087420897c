// The host against broken and unusual files and outputs. Each case either
// fails with one line naming the problem, a non-zero exit and the
// directory exactly as it was (no partial output, an existing OUT
// intact), or succeeds with the documented result.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/host/sound_files.h"

namespace sorvanta::test {
namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// Numeric ids need no account on the machine. They differ from each other and from the superuser's
// 0, so a result that lost its owner or mixed up owner and group is noticed.
constexpr uid_t kOtherUser = 4242;
constexpr gid_t kOtherGroup = 4343;
// An unprivileged user for the cases where the superuser's rights would
// hide what an ordinary user sees.
constexpr uid_t kUnprivilegedUser = 65534;

// RIFF stores its numbers with the lowest byte first whatever the machine's own order: 44100,
// which is 0xAC44, becomes 44 AC 00 00.
std::string Le32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// A 16-bit stereo WAV written byte by byte, so that its header can lie.
std::string HandMadeWav(std::uint32_t sampleRate, std::uint32_t claimedDataBytes, std::size_t actualDataBytes)
{
    // The literals hold NUL bytes, so their length is given; without it the string would end at
    // the first one. Bytes per second are the rate times 4, two channels of two bytes. For a rate
    // of 2 to the 31 this wraps to 0, which unsigned arithmetic allows.
    const std::string format = std::string("\x01\x00\x02\x00", 4) + Le32(sampleRate) + Le32(sampleRate * 4) +
                               std::string("\x04\x00\x10\x00", 4);
    // The claimed size goes into the header while the actual one decides how many bytes follow,
    // and the two may differ. The space after "fmt" belongs to the chunk's four-letter name.
    const std::string body = "WAVEfmt " + Le32(16) + format + "data" + Le32(claimedDataBytes) +
                             std::string(actualDataBytes, '\x01');
    // The outer size is counted from the real body, so the data size is the one that can disagree
    // with the file. With 400 bytes of data the body is 36 + 400 = 436 bytes and the file 444.
    return "RIFF" + Le32(static_cast<std::uint32_t>(body.size())) + body;
}

// An 8-bit mono WAV of `frames` frames whose data was never written: a
// sparse file that takes no room on disk and reads as zeros.
void WriteSparseMonoWav(const std::string& path, std::uint32_t frames)
{
    const std::string format = std::string("\x01\x00\x01\x00", 4) + Le32(44100) + Le32(44100) +
                               std::string("\x01\x00\x08\x00", 4);
    // One frame is one byte here, so `frames` serves as the data size and the RIFF size is 36
    // more. Both must fit in 32 bits, as they do for kFramesBeyondRiff.
    const std::string header =
        "RIFF" + Le32(4 + 8 + 16 + 8 + frames) + "WAVEfmt " + Le32(16) + format + "data" + Le32(frames);
    WriteFile(path, header);
    // truncate() lengthens a file as well as shortening it. A failed assertion leaves this helper
    // alone and not the test that called it.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(header.size() + frames)), 0);
}

// Frames of 64-bit stereo that need more than the 4 GiB a RIFF header
// can describe, with a little to spare.
constexpr std::uint32_t kFramesBeyondRiff = (1u << 28) + (1u << 20);

void WriteStereo(const std::string& path, std::size_t frames = 1000, int sampleRate = 44100)
{
    WriteSound(path, Sound{kPcm16, 2, sampleRate, Noise(kPcm16, 2 * frames, 4)});
}

// What a case hands to the test: the command line, and anything special about the child. A case
// that leaves `child` empty gets /dev/null as input, captured output, no size limit and the test's
// own user.
struct RunSetup {
    std::vector<std::string> arguments;
    ChildSetup child;
};

// `check` decides which outcome is expected, so a case that should fail passes nullptr there and
// lists its texts in `mentions`. The test does not look at `mentions` when `check` is set.
struct HostileCase {
    const char* name;
    // Makes the files of the case in `dir`; returns how to run the host.
    std::function<RunSetup(const ScratchDirectory& dir)> setUp;
    // Empty: the run must fail. Otherwise it must succeed and pass this.
    std::function<void(const ScratchDirectory& dir, const HostResult& run)> check;
    // Failure: text the message must contain.
    std::vector<std::string> mentions = {};
    // Set by the cases that give a file to another user or make a device node. They are skipped,
    // not failed, for an ordinary user.
    bool needsSuperuser = false;
};

// GoogleTest finds this through the type's namespace and prints the case's name on failure instead
// of the bytes of the object.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

// The cases that look for a warning build their own arguments without --quiet.
RunSetup Process(const ScratchDirectory& dir, const std::string& in, const std::string& out)
{
    return {{"--quiet", "process", dir.File(in), dir.File(out)}, {}};
}

// An existing OUT that any failure must leave as it is.
RunSetup ProcessOverExisting(const ScratchDirectory& dir, const std::string& in)
{
    WriteFile(dir.File("out.wav"), "the previous result");
    return Process(dir, in, "out.wav");
}

class HostileInput : public ::testing::TestWithParam<HostileCase> {};

// The order matters: the case makes its files, the snapshot is taken, and then the host runs.
// Whatever setUp wrote, the old OUT included, is therefore part of the state a failed run has to
// leave behind.
TEST_P(HostileInput, FailsCleanlyOrGivesTheDocumentedResult)
{
    const HostileCase& c = GetParam();
    if (c.needsSuperuser && geteuid() != 0) GTEST_SKIP() << "needs the superuser";
    ScratchDirectory dir;
    const RunSetup setup = c.setUp(dir);
    const auto before = dir.Snapshot();

    const HostResult run = RunHost(setup.arguments, {}, setup.child);

    // A std::function made from nullptr is false here, which sends the case on to the failure
    // checks.
    if (c.check) {
        ASSERT_EQ(run.exitCode, 0) << run.err;
        c.check(dir, run);
        return;
    }
    // A host ended by a signal leaves exitCode at -1, so a crash does not pass for a reported
    // error.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    ASSERT_FALSE(run.err.empty());
    // The first newline must also be the last character, which allows exactly one complete line.
    // The empty case is ruled out just above because size() - 1 would wrap round.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind("sorvanta: ", 0), 0u) << run.err;
    for (const std::string& mention : c.mentions) {
        EXPECT_NE(run.err.find(mention), std::string::npos) << "no '" << mention << "' in: " << run.err;
    }
    EXPECT_EQ(dir.Snapshot(), before);
}

void ExpectStereoFrames(const std::string& path, std::size_t frames)
{
    const Sound output = ReadSound(path);
    EXPECT_EQ(output.channels, 2);
    EXPECT_EQ(output.Frames(), frames);
}

// The case names become test names, so each must be unique in its list and keep to letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Process, HostileInput,
    ::testing::Values(
        HostileCase{"truncated_header",
                    [](const auto& dir) {
                        // The format data starts at byte 20, so a cut at 30 leaves 10 of its 16
                        // bytes and no data chunk at all.
                        WriteFile(dir.File("in.wav"), HandMadeWav(44100, 400, 400).substr(0, 30));
                        return ProcessOverExisting(dir, "in.wav");
                    },
                    nullptr, {"in.wav: malformed WAV file"}},
        HostileCase{"zero_length",
                    [](const auto& dir) {
                        WriteFile(dir.File("in.wav"), "");
                        return ProcessOverExisting(dir, "in.wav");
                    },
                    nullptr, {"in.wav: is empty"}},
        HostileCase{"sample_rate_zero",
                    [](const auto& dir) {
                        WriteFile(dir.File("in.wav"), HandMadeWav(0, 400, 400));
                        return ProcessOverExisting(dir, "in.wav");
                    },
                    nullptr, {"in.wav: the header gives a sample rate of 0 Hz"}},
        HostileCase{"sample_rate_2_to_the_31",
                    [](const auto& dir) {
                        // One more than a signed 32-bit integer holds. The message must still give
                        // the header's number, not a negative or wrapped one.
                        WriteFile(dir.File("in.wav"), HandMadeWav(2147483648u, 400, 400));
                        return ProcessOverExisting(dir, "in.wav");
                    },
                    nullptr, {"in.wav: the header gives a sample rate of 2147483648 Hz"}},
        HostileCase{"six_channels",
                    [](const auto& dir) {
                        WriteSound(dir.File("in.wav"), Sound{kPcm16, 6, 48000, std::vector<double>(6 * 100, 0.0)});
                        return ProcessOverExisting(dir, "in.wav");
                    },
                    nullptr, {"in.wav: has 6 channels"}},
        HostileCase{"rate_the_output_container_cannot_hold",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"), 1000, 1000000);
                        // ProcessOverExisting makes out.wav, so the earlier result is written by
                        // hand here. The input is a valid WAV at 1,000,000 Hz; the refusal comes
                        // from the container that OUT's name selects, and the message names OUT.
                        WriteFile(dir.File("out.flac"), "the previous result");
                        return Process(dir, "in.wav", "out.flac");
                    },
                    nullptr, {"out.flac: ", "sample rate"}},
        HostileCase{"one_hertz_is_processed",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"), 50, 1);
                        return Process(dir, "in.wav", "out.wav");
                    },
                    [](const auto& dir, const HostResult&) { ExpectStereoFrames(dir.File("out.wav"), 50); }},
        HostileCase{"wav_named_flac_is_read_by_its_contents",
                    [](const auto& dir) {
                        // WriteStereo writes WAV whatever the name says, so a host that trusted
                        // the extension would fail to open this.
                        WriteStereo(dir.File("in.flac"));
                        return Process(dir, "in.flac", "out.wav");
                    },
                    [](const auto& dir, const HostResult&) { ExpectStereoFrames(dir.File("out.wav"), 1000); }},
        HostileCase{"data_shorter_than_the_header_says_warns",
                    [](const auto& dir) {
                        // The header promises 400000 bytes, or 100000 frames of four bytes, but
                        // 400 bytes follow. The run succeeds with the 100 frames that are there.
                        WriteFile(dir.File("in.wav"), HandMadeWav(44100, 400000, 400));
                        return RunSetup{{"process", dir.File("in.wav"), dir.File("out.wav")}, {}};
                    },
                    [](const auto& dir, const HostResult& run) {
                        EXPECT_NE(run.err.find(dir.File("in.wav") + ": warning: the input is truncated"),
                                  std::string::npos)
                            << run.err;
                        ExpectStereoFrames(dir.File("out.wav"), 100);
                    }},
        HostileCase{"non_finite_samples_become_silence_in_integers",
                    [](const auto& dir) {
                        std::vector<double> samples(2 * 2000, 0.25);
                        // Samples are interleaved, so indexes 10 and 11 are the two channels of
                        // frame 5, and 3001 is the second channel of frame 1500. NaN and both
                        // infinities are covered.
                        samples[10] = std::nan("");
                        samples[11] = std::numeric_limits<double>::infinity();
                        samples[3001] = -std::numeric_limits<double>::infinity();
                        WriteSound(dir.File("in.wav"), Sound{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, samples});
                        // An integer encoding is asked for because a float file could store these
                        // values unchanged.
                        return RunSetup{
                            {"--encoding", "pcm16", "process", dir.File("in.wav"), dir.File("out.wav")}, {}};
                    },
                    [](const auto& dir, const HostResult& run) {
                        EXPECT_NE(run.err.find(dir.File("out.wav") + ": warning: "), std::string::npos) << run.err;
                        EXPECT_NE(run.err.find("non-finite samples (NaN or infinity) written as 0"),
                                  std::string::npos)
                            << run.err;
                        // Full-scale negative is what the bad samples used
                        // to become; the input never comes near it.
                        const Sound output = ReadSound(dir.File("out.wav"));
                        for (double sample : output.samples) ASSERT_GT(sample, -32768.0);
                        EXPECT_EQ(output.samples[10], 0.0);
                    }},
        HostileCase{"file_size_limit_is_a_reported_error",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"), 44100);
                        RunSetup setup = ProcessOverExisting(dir, "in.wav");
                        // The input alone holds 44100 frames of four bytes, 176400 in all, against
                        // a limit of 65536. Passing the limit raises SIGXFSZ, which HostProcess
                        // resets to its fatal default, so the expected exit code of 1 means the
                        // host must not let the signal end it.
                        setup.child.fileSizeLimit = 64 * 1024;
                        return setup;
                    },
                    nullptr, {"out.wav: write failed: File too large"}},
        HostileCase{"output_the_user_may_not_write",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        RunSetup setup = ProcessOverExisting(dir, "in.wav");
                        chmod(dir.File("out.wav").c_str(), 0444);
                        // The superuser is not held back by mode bits, so under that account the
                        // read-only OUT would prove nothing and the child has to run as somebody
                        // else. An ordinary user runs the case as is.
                        if (geteuid() == 0) {
                            // The directory and both files become the
                            // user's, so only OUT's own mode stands in the way.
                            for (const char* name : {"", "in.wav", "out.wav"}) {
                                EXPECT_EQ(chown(dir.File(name).c_str(), kUnprivilegedUser, kUnprivilegedUser), 0);
                            }
                            setup.child.user = kUnprivilegedUser;
                        }
                        return setup;
                    },
                    nullptr, {"out.wav: cannot replace: Permission denied"}},
        HostileCase{"hard_linked_output_is_refused",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        RunSetup setup = ProcessOverExisting(dir, "in.wav");
                        // The link needs an existing OUT, so it is made after ProcessOverExisting.
                        // Putting a new file in place of one name would leave the other name on
                        // the old contents.
                        EXPECT_EQ(link(dir.File("out.wav").c_str(), dir.File("other-name.wav").c_str()), 0);
                        return setup;
                    },
                    nullptr, {"out.wav: has 2 hard links"}},
        HostileCase{"output_directory_missing",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        // The directory is never made, and the unchanged snapshot also shows that
                        // the host did not create it.
                        return Process(dir, "in.wav", "missing/out.wav");
                    },
                    nullptr, {"missing/out.wav: "}},
        HostileCase{"symbolic_link_output_replaces_its_target",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        mkdir(dir.File("takes").c_str(), 0755);
                        WriteFile(dir.File("takes/target.wav"), "the previous result");
                        // A relative target is resolved from the directory that holds the link,
                        // not from the one the host runs in.
                        EXPECT_EQ(symlink("takes/target.wav", dir.File("link.wav").c_str()), 0);
                        return Process(dir, "in.wav", "link.wav");
                    },
                    [](const auto& dir, const HostResult&) {
                        struct stat status {};
                        // lstat looks at the link itself; stat would follow it and report a
                        // regular file either way.
                        ASSERT_EQ(lstat(dir.File("link.wav").c_str(), &status), 0);
                        EXPECT_TRUE(S_ISLNK(status.st_mode));
                        ExpectStereoFrames(dir.File("takes/target.wav"), 1000);
                        std::string names;
                        for (const auto& entry : dir.Snapshot()) names += entry.first + " ";
                        // The complete listing shows that no working file stays behind, neither
                        // beside the link nor beside its target.
                        EXPECT_EQ(names, "in.wav link.wav takes takes/target.wav ");
                    }},
        HostileCase{"another_users_output_keeps_owner_group_and_mode",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        WriteFile(dir.File("out.wav"), "the previous result");
                        EXPECT_EQ(chown(dir.File("out.wav").c_str(), kOtherUser, kOtherGroup), 0);
                        // A new file made by the superuser would belong to user 0, so the owner,
                        // group and mode checked below have to be carried over from the old OUT on
                        // purpose.
                        EXPECT_EQ(chmod(dir.File("out.wav").c_str(), 0640), 0);
                        return Process(dir, "in.wav", "out.wav");
                    },
                    [](const auto& dir, const HostResult&) {
                        struct stat status {};
                        ASSERT_EQ(stat(dir.File("out.wav").c_str(), &status), 0);
                        EXPECT_EQ(status.st_uid, kOtherUser);
                        EXPECT_EQ(status.st_gid, kOtherGroup);
                        // The mask removes the file type, which st_mode holds in its upper bits,
                        // and keeps the permission and special bits.
                        EXPECT_EQ(status.st_mode & 07777, 0640u);
                        ExpectStereoFrames(dir.File("out.wav"), 1000);
                    },
                    {}, true},
        HostileCase{"character_device_output_is_written_not_replaced",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        // A private null device, made here.
                        EXPECT_EQ(mknod(dir.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
                        return Process(dir, "in.wav", "null");
                    },
                    [](const auto& dir, const HostResult&) {
                        struct stat status {};
                        ASSERT_EQ(stat(dir.File("null").c_str(), &status), 0);
                        EXPECT_TRUE(S_ISCHR(status.st_mode));
                        // The input and the device are all there is, so no temporary file was left
                        // next to it.
                        EXPECT_EQ(dir.Snapshot().size(), 2u);
                    },
                    {}, true},
        HostileCase{"aiff_beyond_what_its_header_can_describe",
                    [](const auto& dir) {
                        // One input byte a frame becomes 16 in the output: two channels of eight
                        // bytes. 269484032 frames thus make 4311744512 bytes, 16 MiB more than
                        // 32-bit sizes can count, from an input that takes almost no disk space.
                        WriteSparseMonoWav(dir.File("in.wav"), kFramesBeyondRiff);
                        return RunSetup{{"--stereo", "--encoding", "double", "process", dir.File("in.wav"),
                                         dir.File("out.aiff")},
                                        {}};
                    },
                    nullptr, {"out.aiff: AIFF cannot hold the 4.0 GiB of audio this makes"}},
        HostileCase{"output_name_of_255_bytes",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        // 251 letters and ".wav" make 255 bytes, the longest name common Linux
                        // file systems take. A temporary name formed by adding anything to OUT's
                        // own would be too long.
                        return Process(dir, "in.wav", std::string(251, 'n') + ".wav");
                    },
                    [](const auto& dir, const HostResult&) {
                        ExpectStereoFrames(dir.File(std::string(251, 'n') + ".wav"), 1000);
                        EXPECT_EQ(dir.Snapshot().size(), 2u);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

// Presets that are not what their names promise.
RunSetup ShowPreset(const ScratchDirectory& dir, const std::string& preset)
{
    return {{"--quiet", "preset", "--preset", dir.File(preset)}, {}};
}

// These cases run through the same test as the sound files, so a refused preset also has to end in
// one line, exit code 1 and an untouched directory.
INSTANTIATE_TEST_SUITE_P(
    Presets, HostileInput,
    ::testing::Values(
        // The plug-in would open the FIFO again and wait for a writer.
        HostileCase{"fifo_as_ini_preset",
                    [](const auto& dir) {
                        // Nothing ever writes to this FIFO, and RunHost waits without a time
                        // limit, so a host that opened it for plain reading would hang the test
                        // instead of failing it.
                        EXPECT_EQ(mkfifo(dir.File("p.ini").c_str(), 0644), 0);
                        return ShowPreset(dir, "p.ini");
                    },
                    nullptr, {"p.ini: not a regular file (a FIFO)"}},
        HostileCase{"fifo_as_xml_preset",
                    [](const auto& dir) {
                        EXPECT_EQ(mkfifo(dir.File("p.xml").c_str(), 0644), 0);
                        return ShowPreset(dir, "p.xml");
                    },
                    nullptr, {"p.xml: not a regular file (a FIFO)"}},
        HostileCase{"link_to_an_endless_device",
                    [](const auto& dir) {
                        // The device gives zeros without end, so reading to the end of the file
                        // would never finish. The link has to be followed for the type, while the
                        // message keeps the name the user gave.
                        EXPECT_EQ(symlink("/dev/full", dir.File("p.xml").c_str()), 0);
                        return ShowPreset(dir, "p.xml");
                    },
                    nullptr, {"p.xml: not a regular file (a character device)"}},
        // Read as text of 8 bits, it would seem to hold no section.
        HostileCase{"utf16_ini_preset",
                    [](const auto& dir) {
                        // The length is given because every second byte of the text is NUL. Two
                        // bytes of byte order mark and five characters of two bytes each make 12.
                        WriteFile(dir.File("p.ini"), std::string("\xFF\xFE[\0A\0]\0\r\0\n\0", 12));
                        return ShowPreset(dir, "p.ini");
                    },
                    nullptr, {"p.ini: UTF-16 text; an INI preset is 8-bit text"}},
        // The plug-in is given names up to their first NUL.
        HostileCase{"nul_in_a_section_line",
                    [](const auto& dir) {
                        // Cut at the NUL, the section's name would read "Wi" and stand for another
                        // section. The explicit length of 18 keeps the text beyond the NUL in the
                        // file.
                        WriteFile(dir.File("p.ini"), std::string("[Wi\0de]\nDryOut=90\n", 18));
                        return ShowPreset(dir, "p.ini");
                    },
                    nullptr, {"p.ini: line 1 holds a NUL byte"}},
        HostileCase{"fifo_as_the_ini_to_save_into",
                    [](const auto& dir) {
                        EXPECT_EQ(mkfifo(dir.File("bank.ini").c_str(), 0644), 0);
                        // Saving takes a different path from showing a preset, so it needs its own
                        // case. The FIFO must still be there afterwards, not replaced by a regular
                        // file.
                        return RunSetup{{"--quiet", "preset", "--save-preset", dir.File("bank.ini"), "--save-section",
                                         "Mine"},
                                        {}};
                    },
                    nullptr, {"bank.ini: not a regular file (a FIFO)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// `format` decides what is written; `extension` just completes the file names, so two formats may
// share one, as both WAV kinds do.
struct AnnouncedLength {
    const char* name;
    int format;
    const char* extension;
};

void PrintTo(const AnnouncedLength& c, std::ostream* os) { *os << c.name; }

class TruncatedInput : public ::testing::TestWithParam<AnnouncedLength> {};

// Every format that announces its length, in its header or by the end of
// its stream, warns when the file is cut short, and not when it is whole.
TEST_P(TruncatedInput, WarnsWhereTheWholeFileDoesNot)
{
    const AnnouncedLength& c = GetParam();
    ScratchDirectory dir;
    const std::string whole = dir.File(std::string("whole.") + c.extension);
    const std::string cut = dir.File(std::string("cut.") + c.extension);
    // Two seconds of stereo, 88200 frames, make the file long enough for a cut at half its bytes
    // to fall well inside the audio and leave the header whole.
    WriteSound(whole, Sound{c.format, 2, 44100, Noise(c.format, 2 * 2 * 44100, 8)});
    const std::string bytes = ReadFile(whole);
    WriteFile(cut, bytes.substr(0, bytes.size() / 2));

    for (const char* command : {"process", "analyze"}) {
        SCOPED_TRACE(command);
        const auto run = [&](const std::string& input) {
            std::vector<std::string> arguments{command, input};
            // process needs an OUT and analyze takes the input alone. The same out.wav is used for
            // both inputs, so the second run replaces the first one's result.
            if (std::string(command) == "process") arguments.push_back(dir.File("out.wav"));
            return RunHost(arguments);
        };
        // The whole file is the control: without it, a host that warned about each input would
        // pass.
        const HostResult complete = run(whole);
        EXPECT_EQ(complete.exitCode, 0) << complete.err;
        EXPECT_EQ(complete.err.find("truncated"), std::string::npos) << complete.err;
        const HostResult truncated = run(cut);
        // A short input is a warning and not an error, so the exit code stays 0 and the message is
        // looked for separately.
        EXPECT_EQ(truncated.exitCode, 0) << truncated.err;
        EXPECT_NE(truncated.err.find("sorvanta: " + cut + ": warning: the input is truncated"), std::string::npos)
            << truncated.err;
    }
}

// WAV and its relatives, AIFF and AU state sizes in their headers, whereas an Ogg stream marks its
// last page, so the cut has to be noticed in different ways.
INSTANTIATE_TEST_SUITE_P(Formats, TruncatedInput,
                         ::testing::Values(AnnouncedLength{"wav", kPcm16, "wav"},
                                           AnnouncedLength{"wav_extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, "wav"},
                                           AnnouncedLength{"rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, "rf64"},
                                           AnnouncedLength{"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, "w64"},
                                           AnnouncedLength{"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "aiff"},
                                           AnnouncedLength{"au", SF_FORMAT_AU | SF_FORMAT_PCM_16, "au"},
                                           AnnouncedLength{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "flac"},
                                           AnnouncedLength{"ogg_vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "ogg"},
                                           AnnouncedLength{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "mp3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A WAV OUT whose data passes 4 GiB is written as RF64, whose sizes are
// 64-bit, rather than with sizes wrapped round; smaller WAVs stay plain
// RIFF (every other test reads them). Writes 4 GiB, read back from the
// header only.
TEST(LargeOutput, WavBeyondWhatRiffCanDescribeIsWrittenAsRf64)
{
    ScratchDirectory dir;
    WriteSparseMonoWav(dir.File("in.wav"), kFramesBeyondRiff);

    // Both options are needed to pass the limit: mono at eight bytes a sample would stay at about
    // 2 GiB. Without --quiet, the host prints the summary that is checked below.
    const HostResult run =
        RunHost({"--stereo", "--encoding", "double", "process", dir.File("in.wav"), dir.File("out.wav")});

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("(2 ch, 44100 Hz, RF64 64-bit float, " + std::to_string(kFramesBeyondRiff) + " frames)"),
              std::string::npos)
        << run.err;
    char head[4] = {};
    const int fd = open(dir.File("out.wav").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read(fd, head, sizeof head), 4);
    close(fd);
    // The first four bytes are read directly, so the container is confirmed without relying on the
    // library's view of it.
    EXPECT_EQ(std::string(head, 4), "RF64");
    SF_INFO info{};
    SNDFILE* file = sf_open(dir.File("out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_DOUBLE);
    EXPECT_EQ(info.channels, 2);
    // A data size wrapped to 32 bits would be 16777216 bytes, or 1048576 frames of 16 bytes, so
    // the full count shows that the 64-bit size was used.
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(kFramesBeyondRiff));
    sf_close(file);
}

// A FIFO as OUT receives the whole file and stays a FIFO.
TEST(Streams, FifoOutputReceivesTheCompleteFile)
{
    ScratchDirectory dir;
    WriteStereo(dir.File("in.wav"));
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO waits for the other end, so the reader needs its own thread, started before
    // RunHost blocks this one.
    std::thread reader([&] { received = ReadFile(dir.File("pipe")); });

    const HostResult run = RunHost({"--quiet", "process", dir.File("in.wav"), dir.File("pipe")});
    // The join comes before `received` is used and before any assertion that can leave the test:
    // destroying a thread that has not been joined ends the whole program.
    reader.join();

    ASSERT_EQ(run.exitCode, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(stat(dir.File("pipe").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // The bytes go into a regular file first so that ReadSound gets a path it can seek in.
    WriteFile(dir.File("received.wav"), received);
    ExpectStereoFrames(dir.File("received.wav"), 1000);
}

// FLAC cannot be read without seeking; from a pipe on standard input it is
// spooled first. The result goes to standard output.
TEST(Streams, FlacThroughStandardInputAndOutput)
{
    ScratchDirectory dir;
    WriteSound(dir.File("in.flac"), Sound{SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, Noise(kPcm16, 2 * 30000, 6)});
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    // This thread waits in its open until the child opens the pipe as standard input, which
    // HostProcess does before it starts the program.
    std::thread writer([&] { WriteFile(dir.File("pipe"), ReadFile(dir.File("in.flac"))); });

    ChildSetup child;
    child.standardInput = dir.File("pipe");
    // The first "-" is the input and the second the output. Standard output goes to the capture
    // file, so the encoded bytes come back in run.out.
    const HostResult run = RunHost({"--quiet", "process", "-", "-"}, {}, child);
    writer.join();

    ASSERT_EQ(run.exitCode, 0) << run.err;
    WriteFile(dir.File("out.flac"), run.out);
    const Sound output = ReadSound(dir.File("out.flac"));
    // "-" has no extension to choose a container by; the result is expected in the input's own
    // format.
    EXPECT_EQ(output.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(output.Frames(), 30000u);
}

} // namespace
} // namespace sorvanta::test
