// What the host needs of $TMPDIR (a copy of a pipe on standard input, the
// file assembled for standard output, the scratch copy of an INI preset)
// and how it says so when $TMPDIR cannot give it: one line naming $TMPDIR
// and its path, exit 1, nothing left behind, never a silent death by a
// file-size limit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host_process.h"
#include "sound_files.h"

namespace sorvanta::test {
namespace {

constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr rlim_t kSmallFileSizeLimit = 64 * 1024;  // below the 176 kB of the input

// Writes `bytes` into the FIFO at `path` as a pipe on standard input
// receives them. The host may stop reading at any time: the write then
// fails with EPIPE on this thread, which holds SIGPIPE back and ends with
// it still pending, so that the test process never receives it.
void FeedPipe(const std::string& path, const std::string& bytes)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    close(fd);
}

struct TemporaryDirectoryCase {
    const char* name;
    // Arguments after "--quiet"; "IN", "OUT" and "INI" stand for files in
    // the scratch directory, "PRESET" for an example preset.
    std::vector<std::string> arguments;
    bool inputThroughPipe = false;
    // What $TMPDIR is set to: a name in the scratch directory, or unset.
    std::optional<std::string> temporaryDirectory;
    std::optional<rlim_t> fileSizeLimit;
    std::vector<std::string> mentions;  // "SCRATCH" stands for the scratch directory
};

void PrintTo(const TemporaryDirectoryCase& c, std::ostream* os) { *os << c.name; }

class TemporaryDirectory : public ::testing::TestWithParam<TemporaryDirectoryCase> {};

TEST_P(TemporaryDirectory, FailureNamesItAndLeavesNothing)
{
    const TemporaryDirectoryCase& c = GetParam();
    ScratchDirectory dir;
    WriteSound(dir.File("in.wav"), Sound{kPcm16, 2, 44100, Noise(kPcm16, 2 * 44100, 7)});
    WriteFile(dir.File("regular-file"), "not a directory");
    ASSERT_EQ(mkdir(dir.File("tmp").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
    const auto before = dir.Snapshot();

    std::vector<std::string> arguments{"--quiet"};
    for (const std::string& argument : c.arguments) {
        if (argument == "IN") {
            arguments.push_back(dir.File("in.wav"));
        } else if (argument == "OUT") {
            arguments.push_back(dir.File("out.wav"));
        } else if (argument == "INI") {
            arguments.push_back(dir.File("presets.ini"));
        } else if (argument == "PRESET") {
            arguments.push_back(SORVANTA_EXAMPLES_DIR "/wide.xml");
        } else {
            arguments.push_back(argument);
        }
    }
    EnvironmentChanges environment{c.temporaryDirectory ? "TMPDIR=" + dir.File(*c.temporaryDirectory) : "TMPDIR"};
    ChildSetup child;
    child.fileSizeLimit = c.fileSizeLimit;
    std::thread feeder;
    if (c.inputThroughPipe) {
        child.standardInput = dir.File("pipe");
        feeder = std::thread(FeedPipe, dir.File("pipe"), ReadFile(dir.File("in.wav")));
    }
    const HostResult run = RunHost(arguments, environment, child);
    if (feeder.joinable()) feeder.join();

    EXPECT_EQ(run.killedBy, 0);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    for (std::string mention : c.mentions) {
        if (const auto at = mention.find("SCRATCH"); at != std::string::npos) mention.replace(at, 7, dir.Path());
        EXPECT_NE(run.err.find(mention), std::string::npos) << "no '" << mention << "' in: " << run.err;
    }
    EXPECT_EQ(dir.Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Host, TemporaryDirectory,
    ::testing::Values(
        TemporaryDirectoryCase{"pipe_input_with_tmpdir_missing", {"process", "-", "OUT"}, true, "missing", {},
                               {"sorvanta: $TMPDIR (SCRATCH/missing): cannot create a temporary file: No such file"}},
        TemporaryDirectoryCase{"pipe_input_with_tmpdir_a_file", {"process", "-", "OUT"}, true, "regular-file", {},
                               {"sorvanta: $TMPDIR (SCRATCH/regular-file): cannot create a temporary file: Not a directory"}},
        TemporaryDirectoryCase{"pipe_input_beyond_the_file_size_limit", {"process", "-", "OUT"}, true, "tmp",
                               kSmallFileSizeLimit,
                               {"sorvanta: $TMPDIR (SCRATCH/tmp): cannot hold the copy of standard input: File too large",
                                "ulimit -f"}},
        TemporaryDirectoryCase{"pipe_input_beyond_the_limit_without_tmpdir", {"process", "-", "OUT"}, true, {},
                               kSmallFileSizeLimit, {"sorvanta: /tmp ($TMPDIR is unset): cannot hold the copy"}},
        TemporaryDirectoryCase{"standard_output_with_tmpdir_missing", {"process", "IN", "-"}, false, "missing", {},
                               {"sorvanta: $TMPDIR (SCRATCH/missing): cannot create a temporary file"}},
        TemporaryDirectoryCase{"standard_output_beyond_the_file_size_limit", {"process", "IN", "-"}, false, "tmp",
                               kSmallFileSizeLimit,
                               {"sorvanta: standard output, assembled in $TMPDIR (SCRATCH/tmp): write failed: File too "
                                "large (the file-size limit, ulimit -f, is 65536 bytes)"}},
        TemporaryDirectoryCase{"ini_preset_saved_with_tmpdir_missing",
                               {"--preset", "PRESET", "preset", "--save-preset", "INI", "--save-section", "Wide"},
                               false, "missing", {},
                               {"sorvanta: $TMPDIR (SCRATCH/missing): cannot create a scratch directory: No such file"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sorvanta::test
