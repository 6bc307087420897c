// Everything that can go wrong in a run: each failure is one line on
// stderr naming what is wrong, a non-zero exit status, and a directory
// exactly as it was before (no OUT, no temporary file, nothing changed).
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/host/sound_files.h"

namespace sorvanta::test {
namespace {

// A well-formed input, so that a case using it can fail only for the reason it sets up. The 2 *
// 1000 interleaved values are 1000 stereo frames, about 23 ms at 44100 Hz.
void WriteStereo(const std::string& path)
{
    WriteSound(path, Sound{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, Noise(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2 * 1000, 2)});
}

// The cases fill this struct by position, so the order of the fields matters. The last two have
// defaults and can be left out; a case that needs only the last one must still pass {} for the
// environment.
struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Makes the files of the case in `dir` and returns the arguments.
    std::function<std::vector<std::string>(const ScratchDirectory& dir)> setUp;
    // 1 where the command line was understood but a file or the plug-in fails, 2 where the command
    // line itself is refused.
    int exitCode;
    // Text the message must contain, with "DIR" standing for the directory.
    std::vector<std::string> mentions;
    // "NAME=value" entries for the host's environment, used to name a plug-in or to choose how the
    // test plug-in misbehaves.
    EnvironmentChanges environment = {};
    // Set where the expected error comes from the mode bits of a file or directory, which the
    // superuser bypasses.
    bool needsPermissionChecks = false;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// messages would show the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failure : public ::testing::TestWithParam<FailureCase> {};

// Runs one case: its files are made, the directory is recorded, the host runs, and then its
// status, both streams and the directory are checked. The checks are the same for every case, so a
// new failure needs only a new entry in the list below.
TEST_P(Failure, OneLineNamingTheProblemAndNothingWritten)
{
    const FailureCase& c = GetParam();
    ScratchDirectory dir;
    // Has to come before the snapshot, since the files a case makes belong to the state the host
    // must leave alone.
    const std::vector<std::string> arguments = c.setUp(dir);
    const auto before = dir.Snapshot();

    // Permissions do not bind the superuser: such a case runs the host as
    // an unprivileged user, to whom the scratch directory and the input
    // are handed over.
    ChildSetup child;
    // An ordinary user is already bound by permissions and could not give files away with chown,
    // so only a run as root takes this branch.
    if (c.needsPermissionChecks && geteuid() == 0) {
        constexpr uid_t kUnprivilegedUser = 65534;
        // A case that sets needsPermissionChecks must have made in.wav, or chown fails and ends
        // the test here. Whatever else it made stays with the superuser.
        for (const char* name : {"", "in.wav"}) {
            ASSERT_EQ(chown(dir.File(name).c_str(), kUnprivilegedUser, kUnprivilegedUser), 0) << name;
        }
        // Only the child changes user; the test itself keeps its rights for the checks that
        // follow.
        child.user = kUnprivilegedUser;
    }
    const HostResult run = RunHost(arguments, c.environment, child);

    EXPECT_EQ(run.exitCode, c.exitCode);
    // Messages belong on stderr, so that nothing mistaken for a result reaches a pipe.
    EXPECT_EQ(run.out, "");
    // Must end the test: for an empty string size() - 1 wraps around to npos, which is also what
    // find returns, and the next check would pass on no message at all.
    ASSERT_FALSE(run.err.empty());
    // The first line end has to be the last character. "a\nb\n" fails, with 1 against 3, and so
    // does a message that lacks its line end.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // rfind from position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(run.err.rfind("sorvanta: ", 0), 0u) << run.err;
    // Taken by value because the placeholder is replaced in place. Only the first DIR in a text is
    // replaced, so an entry can use it once.
    for (std::string mention : c.mentions) {
        if (const auto at = mention.find("DIR"); at != std::string::npos) mention.replace(at, 3, dir.Path());
        EXPECT_NE(run.err.find(mention), std::string::npos) << "no '" << mention << "' in: " << run.err;
    }
    EXPECT_EQ(dir.Snapshot(), before);
}

// The operands come last here; cases put options in front with insert or behind with push_back, so
// both places are exercised.
std::vector<std::string> Process(const ScratchDirectory& dir, const std::string& in, const std::string& out)
{
    return {"process", dir.File(in), dir.File(out)};
}

// Each entry becomes a test of its own, such as
// Process/Failure.OneLineNamingTheProblemAndNothingWritten/missing_input, named by the lambda at
// the end of the list.
INSTANTIATE_TEST_SUITE_P(
    Process, Failure,
    ::testing::Values(
        FailureCase{"missing_input", [](const auto& dir) { return Process(dir, "absent.wav", "out.wav"); }, 1,
                    {"DIR/absent.wav: ", "No such file"}},
        // A name that could break the line or reach the terminal as a
        // control sequence is quoted with those characters spelled out.
        FailureCase{"input_named_with_control_characters",
                    [](const auto& dir) { return Process(dir, "in\n\x1B[2J.wav", "out.wav"); }, 1,
                    {"sorvanta: 'DIR/in\\n\\x1B[2J.wav': ", "No such file"}},
        FailureCase{"output_named_with_control_characters",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        // The directory part does not exist, so creating the file fails and brings
                        // the odd name into the message.
                        return Process(dir, "in.wav", "missing\r/out\x1B[1m.wav");
                    },
                    1, {"sorvanta: 'DIR/missing\\r/out\\x1B[1m.wav': "}},
        FailureCase{"text_named_wav",
                    [](const auto& dir) {
                        // The extension promises a WAV file and the content is none, so the name
                        // alone must not decide.
                        WriteFile(dir.File("notes.wav"), "just some words\n");
                        return Process(dir, "notes.wav", "out.wav");
                    },
                    1, {"DIR/notes.wav: "}},
        FailureCase{"input_is_a_directory",
                    [](const auto& dir) {
                        // The path exists, so a mere check for existence would let it through.
                        mkdir(dir.File("folder.wav").c_str(), 0755);
                        return Process(dir, "folder.wav", "out.wav");
                    },
                    1, {"DIR/folder.wav: "}},
        FailureCase{"three_channels",
                    [](const auto& dir) {
                        // 100 frames of silence in a well-formed file: nothing but the channel
                        // count can be refused.
                        WriteSound(dir.File("surround.wav"), Sound{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 44100,
                                                                    std::vector<double>(3 * 100, 0.0)});
                        return Process(dir, "surround.wav", "out.wav");
                    },
                    1, {"DIR/surround.wav: has 3 channels; only mono and stereo are supported"}},
        FailureCase{"output_directory_missing",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        // The host must not create the missing directory either; the snapshot
                        // would show it.
                        return Process(dir, "in.wav", "missing/out.wav");
                    },
                    1, {"DIR/missing/out.wav: "}},
        FailureCase{"output_directory_is_a_file",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        // A regular file stands where a directory is needed, and that file is also
                        // the input, which has to survive.
                        return Process(dir, "in.wav", "in.wav/out.wav");
                    },
                    1, {"DIR/in.wav/out.wav: "}},
        FailureCase{"output_is_a_directory",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        mkdir(dir.File("out.wav").c_str(), 0755);
                        return Process(dir, "in.wav", "out.wav");
                    },
                    1, {"DIR/out.wav: "}},
        FailureCase{"output_directory_read_only",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        // Mode 0555 allows listing and entering but not creating an entry, hence
                        // "Permission denied" and the trailing true.
                        mkdir(dir.File("locked").c_str(), 0555);
                        return Process(dir, "in.wav", "locked/out.wav");
                    },
                    1, {"DIR/locked/out.wav: ", "Permission denied"}, {}, true},
        FailureCase{"existing_output_survives_a_broken_input",
                    [](const auto& dir) {
                        // Starts with the four letters of a WAV file but has no usable header
                        // behind them.
                        WriteFile(dir.File("in.wav"), "RIFF and nothing more");
                        WriteFile(dir.File("out.wav"), "the previous result");
                        return Process(dir, "in.wav", "out.wav");
                    },
                    1, {"DIR/in.wav: "}},
        FailureCase{"encoding_the_container_cannot_hold",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        auto arguments = Process(dir, "in.wav", "out.flac");
                        // "float" is a known encoding, but FLAC stores only integers. The command
                        // line is therefore well formed and the status is 1, unlike that of
                        // unknown_encoding below.
                        arguments.insert(arguments.begin(), {"--encoding", "float"});
                        return arguments;
                    },
                    1, {"DIR/out.flac: ", "--encoding"}},
        FailureCase{"plugin_missing",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        auto arguments = Process(dir, "in.wav", "out.wav");
                        arguments.insert(arguments.begin(), {"--plugin", dir.File("none.so")});
                        return arguments;
                    },
                    1, {"DIR/none.so: "}},
        FailureCase{"plugin_from_environment_missing",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        // No --plugin here: the path comes from the environment entry and lies
                        // outside the scratch directory, so the expected text has no DIR.
                        return Process(dir, "in.wav", "out.wav");
                    },
                    1, {"/nonexistent/libsorvanta.so: "}, {"SORVANTA_PLUGIN=/nonexistent/libsorvanta.so"}},
        FailureCase{"plugin_lacks_exports",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        auto arguments = Process(dir, "in.wav", "out.wav");
                        // The literals are joined at compile time, so the macro must expand to a
                        // string literal. This is also the one-argument form of the option, where
                        // plugin_missing uses two.
                        arguments.insert(arguments.begin(), "--plugin=" SORVANTA_INCOMPLETE_PLUGIN);
                        return arguments;
                    },
                    1, {SORVANTA_INCOMPLETE_PLUGIN ": ", "'Initialize'"}},
        FailureCase{"plugin_fails_mid_stream",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        auto arguments = Process(dir, "in.wav", "out.wav");
                        arguments.insert(arguments.begin(), "--plugin=" SORVANTA_MISBEHAVING_PLUGIN);
                        return arguments;
                    },
                    1, {SORVANTA_MISBEHAVING_PLUGIN ": "}, {"SORVANTA_TEST_PLUGIN_MODE=overrun"}},
        FailureCase{"input_that_is_the_output_survives_a_failure",
                    [](const auto& dir) {
                        WriteStereo(dir.File("in.wav"));
                        // IN and OUT are one path, so the snapshot now demands that the failed run
                        // leave the input itself untouched.
                        auto arguments = Process(dir, "in.wav", "in.wav");
                        arguments.insert(arguments.begin(), "--plugin=" SORVANTA_MISBEHAVING_PLUGIN);
                        return arguments;
                    },
                    1, {SORVANTA_MISBEHAVING_PLUGIN ": "}, {"SORVANTA_TEST_PLUGIN_MODE=overrun"}},
        FailureCase{"unknown_option", [](const auto& dir) {
                        auto arguments = Process(dir, "in.wav", "out.wav");
                        // No in.wav is made in this case: the command line has to be refused
                        // before any file is opened, or the status would be 1.
                        arguments.push_back("--widest");
                        return arguments;
                    },
                    2, {"'--widest'", "try 'sorvanta --help'"}},
        FailureCase{"unknown_option_with_a_line_end", [](const auto& dir) {
                        auto arguments = Process(dir, "in.wav", "out.wav");
                        // Printed raw, the line end would split the message in two; the expected
                        // text has a backslash and an n instead.
                        arguments.push_back("--wid\nest");
                        return arguments;
                    },
                    2, {"'--wid\\nest'", "try 'sorvanta --help'"}},
        FailureCase{"unknown_encoding",
                    [](const auto& dir) {
                        auto arguments = Process(dir, "in.wav", "out.wav");
                        arguments.insert(arguments.begin(), {"--encoding", "pcm12"});
                        return arguments;
                    },
                    2, {"'pcm12'", "try 'sorvanta --help'"}},
        FailureCase{"missing_output_operand", [](const auto& dir) {
                        return std::vector<std::string>{"process", dir.File("in.wav")};
                    },
                    2, {"process IN OUT", "try 'sorvanta --help'"}},
        FailureCase{"no_command", [](const auto&) { return std::vector<std::string>{}; }, 2,
                    {"try 'sorvanta --help'"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is the number of the signal to send.
class Interrupted : public ::testing::TestWithParam<int> {};

// Stopped while OUT is being written, however abruptly, the run leaves
// nothing behind and ends as the signal would end it.
TEST_P(Interrupted, LeavesNothingBehind)
{
    ScratchDirectory dir;
    // The marker goes into a second directory because it would otherwise show up in the snapshot
    // of the first.
    ScratchDirectory elsewhere;
    WriteStereo(dir.File("in.wav"));
    // An earlier OUT must keep its content, so the new one may not be written over it in place.
    WriteFile(dir.File("out.wav"), "the previous result");
    const auto before = dir.Snapshot();
    const std::string marker = elsewhere.File("stalled");
    // Started in the background, unlike with RunHost, because the test needs the process
    // identifier while the run is still going.
    HostProcess host({"--plugin", SORVANTA_MISBEHAVING_PLUGIN, "process", dir.File("in.wav"), dir.File("out.wav")},
                     {"SORVANTA_TEST_PLUGIN_MODE=stall", "SORVANTA_TEST_STALL_MARKER=" + marker});

    // The stalling plug-in holds the run inside ProcessStream, after the
    // output file has been created.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls every 5 ms for at most 20 s. The steady clock keeps the limit unaffected by changes to
    // the system time.
    while (access(marker.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop also ends at the deadline. A signal sent before the plug-in was reached would test
    // an earlier stage of the run.
    ASSERT_EQ(access(marker.c_str(), F_OK), 0) << "the run never reached the plug-in";
    kill(host.Pid(), GetParam());
    // The process has to be gone before the directory is compared, or its clean-up could still be
    // under way.
    const HostResult run = host.Wait();

    // The process must die of the signal itself. A handler that tidies up and then exits with a
    // status of its own, such as 130, does not pass.
    EXPECT_EQ(run.killedBy, GetParam());
    // SIGKILL cannot be caught, so for that case tidying up in a signal handler is not enough to
    // leave the directory unchanged.
    EXPECT_EQ(dir.Snapshot(), before);
}

// SIGHUP has no case of its own and falls to the default. A signal added to the list below needs a
// case here, or two tests would share the name SIGHUP, which GoogleTest rejects.
std::string SignalName(const ::testing::TestParamInfo<int>& info)
{
    switch (info.param) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGQUIT: return "SIGQUIT";
    case SIGKILL: return "SIGKILL";
    default: return "SIGHUP";
    }
}

INSTANTIATE_TEST_SUITE_P(Process, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL),
                         SignalName);

} // namespace
} // namespace sorvanta::test
