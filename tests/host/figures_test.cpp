// What the host tells about a file and about what it did to it: `analyze`,
// the summary and warnings of `process`, the report and the picture, tags
// and dither. The real executable on files made here.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/host/sound_files.h"
#include "tests/support/noise.h"

namespace sorvanta::test {
namespace {

using nlohmann::json;

// Float samples can lie beyond full scale and can be NaN or infinite, which the warning tests
// depend on.
constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kPcm16Wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
// Also used as a number of frames: noise of kRate frames lasts exactly one second.
constexpr int kRate = 44100;

// Interleaved stereo from a channel and what the other channel is made of.
template <typename RightOf>
Sound Stereo(const std::vector<double>& left, RightOf rightOf, int format = kFloatWav)
{
    Sound sound{format, 2, kRate, {}};
    for (std::size_t i = 0; i < left.size(); ++i) {
        // Rounded to float here, so that the samples kept in memory are the ones a float file
        // holds and a figure computed from them can be compared closely with the host's.
        sound.samples.push_back(static_cast<float>(left[i]));
        // The callback gets the index, to mix in another signal, and the left value before
        // rounding. Returning that value unchanged gives two identical channels.
        sound.samples.push_back(static_cast<float>(rightOf(i, left[i])));
    }
    return sound;
}

// Scaled down by default to leave room below full scale. Tests that need unrelated channels call
// it with different seeds.
std::vector<double> QuietNoise(std::size_t frames, unsigned seed, double level = 0.5)
{
    auto samples = testing::Noise(frames, seed);
    for (double& s : samples) s *= level;
    return samples;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Text that is not valid JSON makes parse throw, which GoogleTest reports as a failure of the
// test.
json ReadJson(const std::string& path) { return json::parse(ReadFile(path)); }

// The right channel is 0.8 of the left plus 0.3 of unrelated noise, so no figure sits at a trivial
// value: for noises of equal power the correlation is near 0.8 / sqrt(0.64 + 0.09), about 0.94.
TEST(Analyze, PrintsTheFiguresOfAFileAndTheyAgreeWithADirectComputation)
{
    ScratchDirectory dir;
    const auto left = QuietNoise(kRate, 3);
    const auto other = QuietNoise(kRate, 4);
    const Sound sound = Stereo(left, [&](std::size_t i, double l) { return 0.8 * l + 0.3 * other[i]; });
    WriteSound(dir.File("in.wav"), sound);

    const HostResult result = RunHost({"analyze", dir.File("in.wav"), "--report", dir.File("r.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Contains(result.out, "in.wav: WAV 32-bit float, stereo, 44100 Hz, 1.000 s\n")) << result.out;
    for (const char* label : {"phase correlation", "worst 400 ms window", "side-to-mid ratio", "left/right balance",
                              "mono fold-down level change", "sample peak", "clipped samples",
                              "integrated loudness", "true peak"}) {
        EXPECT_TRUE(Contains(result.out, label)) << label;
    }

    // Sums of squares and products over all frames: left, right, left times right, mid and side.
    // No division by the number of frames is needed, since it cancels in each ratio below.
    double ll = 0, rr = 0, lr = 0, mm = 0, ss = 0;
    for (std::size_t i = 0; i < sound.Frames(); ++i) {
        const double l = sound.samples[2 * i], r = sound.samples[2 * i + 1];
        ll += l * l, rr += r * r, lr += l * r;
        // Mid is (l + r) / 2 and side is (l - r) / 2, hence the 4 once they are squared.
        mm += (l + r) * (l + r) / 4, ss += (l - r) * (l - r) / 4;
    }
    // A report lists its files in an array, and analyze puts the figures of the one it read under
    // "input", as process does.
    const json figures = ReadJson(dir.File("r.json"))["files"][0]["input"]["figures"];
    // Compared with a small tolerance because the two computations may add in a different order
    // and round differently.
    EXPECT_NEAR(figures["correlation"].get<double>(), lr / std::sqrt(ll * rr), 1e-9);
    EXPECT_NEAR(figures["side_to_mid_db"].get<double>(), 10 * std::log10(ss / mm), 1e-9);
    // Positive where the left channel is the louder one.
    EXPECT_NEAR(figures["balance_db"].get<double>(), 10 * std::log10(ll / rr), 1e-9);
    // The power of the fold-down against the mean power of the two channels: 0 dB for identical
    // channels, about -3 dB for unrelated ones of equal power.
    EXPECT_NEAR(figures["mono_change_db"].get<double>(), 10 * std::log10(mm / ((ll + rr) / 2)), 1e-9);
    EXPECT_EQ(figures["clipped_samples"], 0);
}

// Puts known integer values into a 16-bit and a 24-bit file and expects the same figures from
// both, which holds only if each is scaled by its own full scale.
TEST(Analyze, ReadsIntegerFilesInUnitsOfFullScale)
{
    ScratchDirectory dir;
    // Half of full scale in 16 and 24 bits, and the extremes, which count
    // as clipped.
    for (const int format : {kPcm16Wav, SF_FORMAT_FLAC | SF_FORMAT_PCM_24}) {
        SCOPED_TRACE(format);
        const double half = FullScale(format) / 2;
        // The positive end is one step short of full scale: 32767 against 32768 in 16 bits.
        const double top = FullScale(format) - 1;
        Sound sound{format, 2, kRate, {}};
        // The left channel alternates between minus and plus half of full scale while the right
        // stays at zero.
        for (int i = 0; i < kRate; ++i) sound.samples.insert(sound.samples.end(), {i % 2 ? half : -half, 0.0});
        // The samples are interleaved, so indices 2 and 4 are the left channel of frames 1 and 2.
        sound.samples[2] = top;
        sound.samples[4] = -FullScale(format);
        const std::string path = dir.File(format == kPcm16Wav ? "in.wav" : "in.flac");
        WriteSound(path, sound);
        ASSERT_EQ(RunHost({"analyze", path, "--report", dir.File("r.json")}).exitCode, 0);
        const json figures = ReadJson(dir.File("r.json"))["files"][0]["input"]["figures"];
        // Exact, because -32768 / 32768 is -1 and its level is 0 dB without any rounding. The
        // positive extreme alone would come out slightly below 0.
        EXPECT_EQ(figures["sample_peak_dbfs"].get<double>(), 0.0) << "the smallest value is -1.0";
        // Correlation divides by the power of both channels, and with one of them at zero there is
        // no value to give.
        EXPECT_TRUE(figures["correlation"].is_null()) << "right is silent";
        // One for each extreme: the largest positive value counts as clipped although it lies just
        // below 1.0.
        EXPECT_EQ(figures["clipped_samples"], 2);
        // JSON has no number for infinity, so the report holds null.
        EXPECT_TRUE(figures["balance_db"].is_null()) << "right is silent: +inf";
    }
}

// One run of process and the warnings it should give.
struct WarningCase {
    const char* name;
    Sound input;
    std::vector<std::string> extra;     // arguments
    // The number of entries is checked too, so an empty list means that the run must give no
    // warning.
    std::vector<std::string> expected;  // a part of each warning, in order
};

// Each case writes its input, runs process, picks the warning lines out of stderr and compares
// their number, order and text with what is expected. The counts are derived from the signals, so
// that a sample missed or counted twice shows.
TEST(Process, WarnsWhereTheResultIsLikelyToHurt)
{
    const auto noise = QuietNoise(kRate, 5);
    const auto other = QuietNoise(kRate, 6);
    // Every 1000th frame far beyond full scale in a float file; widened
    // into 16 bits, the dry channel clips there and the delayed channel
    // 264 frames later.
    std::vector<double> hot = QuietNoise(kRate, 7, 0.1);
    // Frames 0, 1000 and so on up to 44000. A value of 1.5 is 20 * log10(1.5), or 3.52 dB above
    // full scale, the peak the messages quote.
    for (std::size_t i = 0; i < hot.size(); i += 1000) hot[i] = 1.5;
    // Division rounded up: (44100 + 999) / 1000 is 45.
    const std::size_t hotFrames = (hot.size() + 999) / 1000;
    // One fewer: (44100 - 264 + 999) / 1000 is 44, because the peak at frame 44000 would arrive at
    // 44264, past the end of the file. The output thus has 45 + 44 = 89 clipped samples, against 2
    // * 45 = 90 in the input.
    const std::size_t hotDelayed = (hot.size() - 264 + 999) / 1000;

    // NaN and infinities in a float file: counted, never clipped, and
    // written as 0 into integers. The mono sum carries each into both
    // output channels, the delayed one twice.
    std::vector<double> spoiled = QuietNoise(kRate, 8, 0.1);
    // Three spoiled frames with equal channels make 6 samples in the input. The output has 3 in
    // the dry channel and 2 * 3 in the delayed one, 9 in all.
    spoiled[100] = std::numeric_limits<double>::quiet_NaN();
    spoiled[200] = std::numeric_limits<double>::infinity();
    spoiled[300] = -std::numeric_limits<double>::infinity();

    // The expected texts follow the order of printing. For the inverted channel the correlation is
    // about -1 / sqrt(1 + 0.05 * 0.05), or -0.9988, which prints as -1.00. The advised 3.6 dB is
    // 3.52 rounded up to a tenth, since 3.5 would still leave the peak above full scale.
    const WarningCase cases[] = {
        {"non-finite into integers", Stereo(spoiled, [](std::size_t, double l) { return l; }), {"--encoding", "pcm16"},
         {"out.wav: warning: 9 non-finite samples (NaN or infinity) written as 0",
          "in.wav: warning: 6 samples non-finite; the figures measure them as silence"}},
        {"non-finite kept in a float file", Stereo(spoiled, [](std::size_t, double l) { return l; }), {},
         {"in.wav: warning: 6 samples non-finite; the figures measure them as silence",
          "out.wav: warning: 9 samples non-finite, kept as they are in the float file"}},
        {"near mono", Stereo(noise, [&](std::size_t i, double l) { return l + 0.05 * other[i]; }), {}, {}},
        {"out of phase", Stereo(noise, [&](std::size_t i, double l) { return -l + 0.05 * other[i]; }), {},
         {"in.wav: warning: input is out of phase (correlation -1.00)"}},
        {"already wide", Stereo(noise, [&](std::size_t i, double) { return other[i]; }), {},
         {"in.wav: warning: input is already wide (side-to-mid ratio "}},
        {"clipped into integers", Stereo(hot, [](std::size_t, double l) { return l; }), {"--encoding", "pcm16"},
         {"in.wav: warning: " + std::to_string(2 * hotFrames) + " samples already clipped (peak 3.52 dBFS)",
          "out.wav: warning: " + std::to_string(hotFrames + hotDelayed) +
          " samples clipped (peak 3.52 dBFS); lower the input by 3.6 dB or more to avoid it"}},
        {"beyond full scale in a float file", Stereo(hot, [](std::size_t, double l) { return l; }), {},
         {"in.wav: warning: " + std::to_string(2 * hotFrames) + " samples already clipped (peak 3.52 dBFS)",
          "out.wav: warning: " + std::to_string(hotFrames + hotDelayed) +
              " samples at or above full scale (peak 3.52 dBFS); lower the input by 3.6 dB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir;
        WriteSound(dir.File("in.wav"), c.input);
        std::vector<std::string> arguments{"process", dir.File("in.wav"), dir.File("out.wav")};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const HostResult result = RunHost(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::vector<std::string> warnings;
        // Searches for the marker of a warning rather than splitting lines, so the summary on the
        // same stream is skipped.
        for (std::size_t at = result.err.find(": warning: "); at != std::string::npos;
             at = result.err.find(": warning: ", at + 1)) {
            // Goes back from the marker to the program's name, where the line begins, so that the
            // text kept includes the path the warning is about.
            const std::size_t start = result.err.rfind("sorvanta: ", at);
            warnings.push_back(result.err.substr(start, result.err.find('\n', at) - start));
        }
        // Has to end the test on a mismatch, as the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(warnings.size(), c.expected.size()) << result.err;
        for (std::size_t i = 0; i < warnings.size(); ++i) EXPECT_TRUE(Contains(warnings[i], c.expected[i])) << warnings[i];
        // With -q even an input that earns warnings leaves stderr empty. This run also replaces
        // the out.wav of the one before.
        EXPECT_EQ(RunHost({"-q", "process", dir.File("in.wav"), dir.File("out.wav")}).err, "") << "quiet";
    }
}

// Covers the content of a report, the start of the picture file, and the order of work when the
// report cannot be created.
TEST(Process, ReportHoldsBothSidesAndThePictureIsAPng)
{
    ScratchDirectory dir;
    const auto noise = QuietNoise(kRate, 8);
    WriteSound(dir.File("in.wav"), Stereo(noise, [](std::size_t, double l) { return l; }));
    const HostResult result = RunHost({"process", "-q", dir.File("in.wav"), dir.File("out.wav"), "--report",
                                       dir.File("r.json"), "--plot", dir.File("p.png")});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const json file = ReadJson(dir.File("r.json"))["files"][0];
    EXPECT_EQ(file["input"]["path"], dir.File("in.wav"));
    EXPECT_EQ(file["output"]["path"], dir.File("out.wav"));
    // Identical channels correlate at exactly 1, while the next check wants the widened output
    // well below that.
    EXPECT_EQ(file["input"]["figures"]["correlation"], 1.0);
    EXPECT_LT(file["output"]["figures"]["correlation"].get<double>(), 0.5);
    EXPECT_TRUE(file["error"].is_null());
    // The eight bytes every PNG file begins with. None of them is zero, so the comparison with a
    // plain literal covers them all.
    EXPECT_EQ(ReadFile(dir.File("p.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");

    // A report that cannot be written stops the run before any output.
    const HostResult refused = RunHost({"process", dir.File("in.wav"), dir.File("new.wav"), "--report",
                                        dir.File("missing/r.json")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.rfind("sorvanta: " + dir.File("missing/r.json") + ": cannot create: ", 0), 0u) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.wav")));
}

// The drawing library is loaded only for a picture: a program without its
// picture module does everything else, and says what is missing when asked
// to draw.
TEST(Process, ThePictureModuleIsNeededOnlyForAPicture)
{
    ScratchDirectory dir;
    WriteSound(dir.File("in.wav"), Stereo(QuietNoise(kRate, 12), [](std::size_t, double l) { return -l; }));
    // Only the executable is copied, so the picture module is not beside it when it runs from the
    // scratch directory.
    std::filesystem::copy_file(SORVANTA_HOST_EXECUTABLE, dir.File("sorvanta"));
    // Replaces the permissions of the copy, so that its owner can run it whatever the original
    // allowed.
    std::filesystem::permissions(dir.File("sorvanta"), std::filesystem::perms::owner_all);
    ChildSetup alone;
    alone.executable = dir.File("sorvanta");
    // Names the plug-in outright, leaving the picture module as the only thing the copy lacks.
    const EnvironmentChanges plugin{std::string("SORVANTA_PLUGIN=") + SORVANTA_PLUGIN_FILE};

    // The control run: the same copy processes a file and prints its summary, so the failure below
    // comes from asking for a picture.
    const HostResult plain = RunHost({"process", dir.File("in.wav"), dir.File("out.wav")}, plugin, alone);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(Contains(plain.err, "phase correlation")) << plain.err;

    const HostResult drawn = RunHost({"analyze", dir.File("in.wav"), "--plot", dir.File("p.png")}, plugin, alone);
    EXPECT_EQ(drawn.exitCode, 1);
    EXPECT_TRUE(Contains(drawn.err, "libsorvanta_picture.so: cannot load the picture module: ")) << drawn.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("p.png")));
}

// Loudness and true peak cost two or three times the rest of a run, so the
// summary has them only where they were asked for or measured anyway.
TEST(Process, SummaryHasLoudnessOnlyWhereAskedFor)
{
    ScratchDirectory dir;
    const auto noise = QuietNoise(kRate, 9);
    WriteSound(dir.File("in.wav"), Stereo(noise, [](std::size_t, double l) { return l; }));
    const struct {
        const char* name;
        std::vector<std::string> extra;
        // Whether the two loudness lines should be in the summary. A report turns them on as well,
        // since it contains those figures.
        bool loudness;
    } cases[] = {
        {"plain", {}, false},
        {"--loudness", {"--loudness"}, true},
        {"--report", {"--report", dir.File("r.json")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"process", dir.File("in.wav"), dir.File("out.wav")};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const HostResult result = RunHost(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // These have to be there in every case, whatever the options.
        for (const char* label : {"phase correlation", "worst 400 ms window", "side-to-mid ratio",
                                  "mono fold-down level change", "sample peak", "clipped samples"}) {
            EXPECT_TRUE(Contains(result.err, label)) << label << "\n" << result.err;
        }
        // Compared with the flag in both directions, so a plain run fails the test if it prints
        // either line.
        for (const char* label : {"integrated loudness (LUFS)", "true peak (dBTP)"}) {
            EXPECT_EQ(Contains(result.err, label), c.loudness) << label << "\n" << result.err;
        }
    }
    // A quiet run's report has them too.
    ASSERT_EQ(RunHost({"process", "-q", dir.File("in.wav"), dir.File("out.wav"), "--report", dir.File("q.json")})
                  .exitCode,
              0);
    const json figures = ReadJson(dir.File("q.json"))["files"][0]["output"]["figures"];
    // A figure that was not measured would be null or absent, and neither counts as a number.
    EXPECT_TRUE(figures["integrated_lufs"].is_number()) << figures;
    EXPECT_TRUE(figures["true_peak_dbtp"].is_number()) << figures;
}

// process measures its input as the plug-in is fed it, on a thread of its
// own, block by block; analyze reads the file. Over several of the
// blocks that travel between threads, and a part of one, both must see
// every frame once and in order.
TEST(Process, MeasuresTheInputAsAnalyzeDoes)
{
    ScratchDirectory dir;
    // 197842 frames: three times 65536 and a remainder of 1234, so the last block is only partly
    // filled.
    const auto left = QuietNoise(3 * 65536 + 1234, 10);
    const auto other = QuietNoise(left.size(), 11);
    for (const int format : {kFloatWav, kPcm16Wav}) {
        SCOPED_TRACE(format);
        // Written anew for each format under the same name; the reports are replaced as well.
        WriteSound(dir.File("in.wav"),
                   Stereo(left, [&](std::size_t i, double l) { return 0.7 * l + 0.2 * other[i]; }, format));
        ASSERT_EQ(RunHost({"process", "-q", dir.File("in.wav"), dir.File("out.wav"), "--report", dir.File("p.json")})
                      .exitCode,
                  0);
        ASSERT_EQ(RunHost({"analyze", dir.File("in.wav"), "--report", dir.File("a.json")}).exitCode, 0);
        // The whole objects are compared for exact equality, with no tolerance. Floating-point
        // sums depend on the order of adding, so both commands have to accumulate the samples in
        // the same way.
        EXPECT_EQ(ReadJson(dir.File("p.json"))["files"][0]["input"]["figures"],
                  ReadJson(dir.File("a.json"))["files"][0]["input"]["figures"]);
    }
}

TEST(Process, KeepsTheInputsTags)
{
    ScratchDirectory dir;
    Sound input{kPcm16Wav, 2, kRate, Noise(kPcm16Wav, 2000, 9)};
    const SoundTags tags{{SF_STR_TITLE, "Plucked fifths"}, {SF_STR_ARTIST, "A. Player"}, {SF_STR_COMMENT, "take 3"},
                         {SF_STR_DATE, "2026"}};
    WriteSound(dir.File("in.wav"), input, tags);
    // WAV and FLAC store tags differently, so each container is tried with the same input.
    for (const char* output : {"out.wav", "out.flac"}) {
        SCOPED_TRACE(output);
        ASSERT_EQ(RunHost({"process", "-q", dir.File("in.wav"), dir.File(output)}).exitCode, 0);
        const SoundTags written = ReadTags(dir.File(output));
        // at throws if a tag is missing, which fails the test. Only the tags put in are checked,
        // so the output may carry others.
        for (const auto& [kind, text] : tags) EXPECT_EQ(written.at(kind), text) << kind;
    }
}

// Compares 16-bit files made from one quiet float signal with and without dither, then repeats the
// dithered run to show that its noise does not vary.
TEST(Process, DitherOnlyWhereBitsAreLostAndTheSameOnEveryRun)
{
    ScratchDirectory dir;
    // A quiet float signal: rounded to 16 bits it would be a few steps.
    WriteSound(dir.File("in.wav"), Stereo(QuietNoise(kRate, 10, 1e-4), [](std::size_t, double l) { return l; }));
    // Returns the samples of the file it made. The status is checked with EXPECT because ASSERT
    // returns without a value and cannot be used in a function that gives one back.
    auto run = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> arguments{"process", "-q", dir.File("in.wav"), dir.File(out), "--encoding", "pcm16"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        EXPECT_EQ(RunHost(arguments).exitCode, 0);
        return ReadSound(dir.File(out)).samples;
    };
    const auto plain = run("plain.wav", {});
    const auto dithered = run("dithered.wav", {"--dither"});
    // The noise must not depend on the time or on anything else that differs between runs.
    EXPECT_EQ(run("again.wav", {"--dither"}), dithered);
    // With the figures measured, another thread converts: the same noise.
    ASSERT_EQ(RunHost({"process", dir.File("in.wav"), dir.File("measured.wav"), "--encoding", "pcm16", "--dither"})
                  .exitCode,
              0);
    EXPECT_EQ(ReadSound(dir.File("measured.wav")).samples, dithered);
    // The loop indexes both with one counter, so the lengths have to agree first.
    ASSERT_EQ(plain.size(), dithered.size());
    std::size_t changed = 0;
    double sum = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The samples are in steps of 16 bits: dither may move a value to a neighbouring step, but
        // no further.
        ASSERT_LE(std::fabs(plain[i] - dithered[i]), 1.0) << i;
        // The comparison adds 1 for each sample that differs and 0 otherwise.
        changed += plain[i] != dithered[i];
        sum += dithered[i] - plain[i];
    }
    // Guards against an option that is accepted and does nothing; the other checks would also pass
    // on two equal files.
    EXPECT_GT(changed, plain.size() / 4);
    // The mean difference has to stay under a twentieth of a step, or the noise would shift the
    // whole signal.
    EXPECT_LT(std::fabs(sum / plain.size()), 0.05) << "the noise has no offset";

    // 16 bits into 16 bits loses none: the file is the undithered one.
    WriteSound(dir.File("in16.wav"), Sound{kPcm16Wav, 2, kRate, Noise(kPcm16Wav, 4000, 11)});
    // Run without -q so that the notice can appear on stderr.
    const HostResult same = RunHost({"process", dir.File("in16.wav"), dir.File("a.wav"), "--dither"});
    EXPECT_TRUE(Contains(same.err, "a.wav: --dither does nothing here")) << same.err;
    ASSERT_EQ(RunHost({"process", "-q", dir.File("in16.wav"), dir.File("b.wav")}).exitCode, 0);
    EXPECT_EQ(ReadSound(dir.File("a.wav")).samples, ReadSound(dir.File("b.wav")).samples);
}

} // namespace
} // namespace sorvanta::test

namespace sorvanta::test {
namespace {

// The right channel is half the left plus other noise, so neither channel could pass for the
// fold-down. Both a normal and a quiet run are tried, since measuring the figures changes which
// thread converts the samples.
TEST(Process, MonoCheckWritesTheOutputsFoldDown)
{
    ScratchDirectory dir;
    const auto noise = QuietNoise(kRate, 11);
    const auto other = QuietNoise(kRate, 12);
    WriteSound(dir.File("in.wav"), Stereo(noise, [&](std::size_t i, double l) { return 0.5 * l + other[i]; }));
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        // The one --encoding applies to both files, as the format check on the FLAC file shows.
        std::vector<std::string> arguments{"process", dir.File("in.wav"), dir.File("out.wav"), "--mono-check",
                                           dir.File("mono.flac"), "--encoding", "pcm24"};
        if (quiet) arguments.insert(arguments.begin(), "-q");
        const HostResult result = RunHost(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Sound out = ReadSound(dir.File("out.wav"));
        const Sound mono = ReadSound(dir.File("mono.flac"));
        EXPECT_EQ(mono.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
        ASSERT_EQ(mono.channels, 1);
        // One mono sample for each stereo frame; the loop below relies on it.
        ASSERT_EQ(mono.samples.size() * 2, out.samples.size());
        // Both rounded from the same samples: within a step of each other.
        for (std::size_t i = 0; i < mono.samples.size(); ++i) {
            // The mono sample is at most half a step from the exact mean, and the mean of two
            // rounded channels is at most another half step away, which gives the limit of 1.0.
            ASSERT_NEAR(mono.samples[i], (out.samples[2 * i] + out.samples[2 * i + 1]) / 2, 1.0) << i;
        }
    }
}

// Every case is a conflict in the command line, so each must end with status 2 before anything is
// created or replaced.
TEST(Process, MonoCheckRefusesAFileTheRunAlreadyUses)
{
    ScratchDirectory dir;
    WriteSound(dir.File("in.wav"), Stereo(QuietNoise(kRate / 10, 13), [](std::size_t, double l) { return l; }));
    // A second name for the input: comparing the paths as text would not notice that both lead to
    // the same file.
    std::filesystem::create_symlink(dir.File("in.wav"), dir.File("link.wav"));
    const std::string in = dir.File("in.wav"), out = dir.File("out.wav");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    };
    // Neither out.wav nor r.json exists when its case runs, so the conflict has to be found
    // without a file to look at.
    const Case cases[] = {
        {"the input", {"process", in, out, "--mono-check", in}, "would be written over IN"},
        {"the input through a link", {"process", in, out, "--mono-check", dir.File("link.wav")},
         "would be written over IN"},
        {"the output", {"process", in, out, "--mono-check", out}, "are the same file"},
        {"the report", {"process", in, out, "--report", dir.File("r.json"), "--mono-check", dir.File("r.json")},
         "are the same file"},
        {"standard output twice", {"process", in, "-", "--mono-check", "-"}, "would both go to standard output"},
        {"a batch", {"process", "-o", dir.File("d"), in, "--mono-check", dir.File("m.wav")}, "a batch has many"},
        {"analyze", {"analyze", in, "--mono-check", dir.File("m.wav")}, "--mono-check does nothing with 'analyze'"},
        {"preset", {"preset", "--mono-check", dir.File("m.wav")}, "--mono-check does nothing with 'preset'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Since each case must leave the directory as it was, all of them start from the same two
        // entries, in.wav and its link.
        const auto before = dir.Snapshot();
        const HostResult result = RunHost(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
        // Matters most for the case with two dashes, where audio could otherwise have begun to
        // flow before the refusal.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(dir.Snapshot(), before) << "nothing written";
    }
}

} // namespace
} // namespace sorvanta::test
