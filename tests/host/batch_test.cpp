// `sorvanta process -o DIR IN...`: several files at once, one failure not
// stopping the others.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/cli/batch_runner.h"
#include "tests/host/host_process.h"
#include "tests/host/sound_files.h"

namespace sorvanta::test {
namespace {

constexpr int kPcm16Wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kFlac24 = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Batch, ProcessesEveryFileReportsEachFailureAndExitsNonZero)
{
    ScratchDirectory dir;
    WriteSound(dir.File("a.wav"), Sound{kPcm16Wav, 2, 44100, Noise(kPcm16Wav, 20000, 1)});
    WriteSound(dir.File("b.flac"), Sound{kFlac24, 2, 48000, Noise(kFlac24, 20000, 2)});
    WriteFile(dir.File("broken.wav"), "RIFF\x10\0\0\0WAVEjunk and more junk");
    WriteSound(dir.File("c.wav"), Sound{kPcm16Wav, 1, 22050, Noise(kPcm16Wav, 5000, 3)});

    const HostResult result =
        RunHost({"process", "-j", "2", "-o", dir.File("out"), "--suffix", "-wide", dir.File("a.wav"),
                 dir.File("b.flac"), dir.File("broken.wav"), dir.File("missing.wav"), dir.File("c.wav"),
                 "--report", dir.File("r.json")});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(Contains(result.err, "sorvanta: " + dir.File("broken.wav") + ": ")) << result.err;
    EXPECT_TRUE(Contains(result.err, "sorvanta: " + dir.File("missing.wav") + ": No such file or directory\n"));
    EXPECT_TRUE(Contains(result.err, "sorvanta: 5 files: 3 written to " + dir.File("out") + ", 2 failed\n"))
        << result.err;

    // Each good file exactly as a single run makes it.
    for (const auto& [input, output] : {std::pair<std::string, std::string>{"a.wav", "a-wide.wav"},
                                        {"b.flac", "b-wide.flac"},
                                        {"c.wav", "c-wide.wav"}}) {
        SCOPED_TRACE(input);
        ASSERT_EQ(RunHost({"process", "-q", dir.File(input), dir.File("single-" + output)}).exitCode, 0);
        EXPECT_EQ(ReadFile(dir.File("out/" + output)), ReadFile(dir.File("single-" + output)));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/broken-wide.wav")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("out")), {}), 3);

    const auto report = nlohmann::json::parse(ReadFile(dir.File("r.json")));
    ASSERT_EQ(report["files"].size(), 5u);
    EXPECT_TRUE(report["files"][0]["error"].is_null());
    EXPECT_EQ(report["files"][2]["input"]["path"], dir.File("broken.wav"));
    EXPECT_FALSE(report["files"][2]["error"].is_null());
    EXPECT_EQ(report["files"][4]["output"]["path"], dir.File("out/c-wide.wav"));

    const HostResult allGood = RunHost({"process", "-q", "-o", dir.File("out2"), dir.File("a.wav"), dir.File("c.wav")});
    EXPECT_EQ(allGood.exitCode, 0);
    EXPECT_EQ(allGood.err, "");
    // Quiet, a failure is its own line and the exit status; no summary.
    const HostResult oneBad =
        RunHost({"process", "-q", "-o", dir.File("out3"), dir.File("a.wav"), dir.File("missing.wav")});
    EXPECT_EQ(oneBad.exitCode, 1);
    EXPECT_EQ(oneBad.err, "sorvanta: " + dir.File("missing.wav") + ": No such file or directory\n");
}

// The first -j of each way a batch shares this machine's cores out among
// its jobs' stages and measurements, up to `most`.
std::vector<unsigned> JobCountsOfEachSharing(unsigned most)
{
    std::vector<unsigned> counts;
    std::vector<std::pair<bool, bool>> seen;
    for (unsigned jobs = 1; jobs <= most; ++jobs) {
        const host::JobThreads threads = host::BatchJobThreads(jobs, true);
        const std::pair<bool, bool> sharing{threads.stagesOnThreads, threads.measuring.ofTheirOwn};
        if (std::find(seen.begin(), seen.end(), sharing) != seen.end()) continue;
        seen.push_back(sharing);
        counts.push_back(jobs);
    }
    return counts;
}

// However the cores are shared out (stages on threads of their own or in
// line on the job's, loudness and true peak on threads of their own or in
// line on the thread that feeds them), every file of a batch must be
// written as a single run writes it (dither included) and measured to
// the same figures.
TEST(Batch, EveryWayOfSharingTheCoresWritesWhatSingleRunsWrite)
{
    constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    ScratchDirectory dir;
    const unsigned files = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::string> names, singles, reports;
    for (unsigned i = 0; i < files; ++i) {
        names.push_back("in" + std::to_string(i) + ".wav");
        const int channels = i == 1 ? 1 : 2;
        // The first two (stereo and mono) long enough that a single run
        // streams on threads (a run under 12 s does not), the rest in line;
        // each in several blocks and a short last one.
        const unsigned frames = i < 2 ? 600001u : 140001u;
        WriteSound(dir.File(names[i]), Sound{kFloatWav, channels, 44100, Noise(kFloatWav, channels * frames, 10 + i)});
        ASSERT_EQ(RunHost({"process", "-q", "--encoding", "pcm16", "--dither", "--stereo", dir.File(names[i]),
                           dir.File("single.wav"), "--report", dir.File("single.json")})
                      .exitCode,
                  0);
        singles.push_back(ReadFile(dir.File("single.wav")));
        reports.push_back(ReadFile(dir.File("single.json")));
    }
    for (const unsigned jobs : JobCountsOfEachSharing(files)) {
        SCOPED_TRACE("-j " + std::to_string(jobs));
        const std::string out = "out" + std::to_string(jobs);
        std::vector<std::string> batch = {"process", "--encoding", "pcm16", "--dither", "--stereo", "-j",
                                          std::to_string(jobs), "-o", dir.File(out), "--report", dir.File("r.json")};
        for (const auto& name : names) batch.push_back(dir.File(name));
        const HostResult result = RunHost(batch);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const auto report = nlohmann::json::parse(ReadFile(dir.File("r.json")));
        for (unsigned i = 0; i < files; ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(ReadFile(dir.File(out + "/" + names[i])), singles[i]);
            const auto single = nlohmann::json::parse(reports[i]);
            for (const char* side : {"input", "output"}) {
                EXPECT_EQ(report["files"][i][side]["figures"], single["files"][0][side]["figures"]) << side;
            }
        }
    }
}

struct RefusedBatch {
    const char* name;
    // Arguments after "process"; "DIR/" stands for the scratch directory,
    // which holds a.wav, a-wide.wav, x/a.wav and b.flac, and a link to
    // itself named "again".
    std::vector<std::string> arguments;
    std::string mention;
};

void PrintTo(const RefusedBatch& c, std::ostream* os) { *os << c.name; }

class BatchRefused : public ::testing::TestWithParam<RefusedBatch> {};

TEST_P(BatchRefused, BeforeAnyWork)
{
    const RefusedBatch& c = GetParam();
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.File("x"));
    for (const char* name : {"a.wav", "x/a.wav", "a-wide.wav"}) {
        WriteSound(dir.File(name), Sound{kPcm16Wav, 2, 44100, Noise(kPcm16Wav, 200, 4)});
    }
    WriteSound(dir.File("b.flac"), Sound{kFlac24, 2, 48000, Noise(kFlac24, 200, 2)});
    std::filesystem::create_directory_symlink(".", dir.File("again"));
    const auto before = dir.Snapshot();
    std::vector<std::string> arguments{"process"};
    for (std::string argument : c.arguments) {
        if (argument.rfind("DIR/", 0) == 0) argument = dir.File(argument.substr(4));
        arguments.push_back(argument);
    }

    const HostResult run = RunHost(arguments);

    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(Contains(run.err, c.mention)) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(dir.Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BatchRefused,
    ::testing::Values(
        RefusedBatch{"two_inputs_to_one_file", {"-o", "DIR/out", "DIR/a.wav", "DIR/x/a.wav"}, "would both be written to"},
        RefusedBatch{"over_another_input",
                     {"-o", "DIR/", "--suffix", "-wide", "DIR/a.wav", "DIR/a-wide.wav"},
                     "would be written over the input '"},
        RefusedBatch{"into_its_own_directory_without_a_suffix",
                     {"-o", "DIR/", "DIR/a.wav", "DIR/b.flac"},
                     "a.wav' would be written over itself; give the outputs a --suffix"},
        RefusedBatch{"into_its_own_directory_by_another_name",
                     {"-o", "DIR/again/x/..", "DIR/b.flac"},
                     "b.flac' would be written over itself"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace sorvanta::test
