// What the user chooses about OUT beyond its name: the container by -t,
// the compression level, and the list of what this build can write.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host_process.h"
#include "sound_files.h"

namespace sorvanta::test {
namespace {

// Runs the host with different options and judges it by exit code, standard error and the sound
// files it writes, which are opened again through libsndfile. The tests that convert sound start
// from the same generated noise in a scratch directory of their own, so two outputs can be
// compared sample for sample. Which codecs exist depends on the libsndfile in use, so the list
// printed by `formats` decides which are tried, and that list is in turn checked against what -t
// accepts.
constexpr int kPcm16Wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int FormatOf(const std::string& path)
{
    // sf_open needs the format field to be zero before a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // 0 matches no container, so an unreadable file fails the comparison with SF_FORMAT_FLAC.
    if (file == nullptr) return 0;
    sf_close(file);
    return info.format;
}

// Half a second of stereo noise at 48 kHz, a rate every codec here takes.
void WriteInput(const std::string& path)
{
    WriteSound(path, Sound{kPcm16Wav, 2, 48000, Noise(kPcm16Wav, 2 * 24000, 3)});
}

TEST(OutputChoice, TypeChoosesTheContainerOfStandardOutputAndOfANameWithoutExtension)
{
    ScratchDirectory dir;
    WriteInput(dir.File("in.wav"));
    // The reference: the extension alone chooses FLAC here, and both -t outputs must decode to the
    // same samples.
    ASSERT_EQ(RunHost({"-q", "process", dir.File("in.wav"), dir.File("named.flac")}).exitCode, 0);

    const HostResult piped = RunHost({"-q", "process", "-t", "FLAC", dir.File("in.wav"), "-"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    // FormatOf and ReadSound take paths, so the piped bytes need a file.
    WriteFile(dir.File("piped.flac"), piped.out);
    ASSERT_EQ(RunHost({"-q", "process", "-t", "flac", dir.File("in.wav"), dir.File("bare")}).exitCode, 0);

    for (const char* name : {"piped.flac", "bare"}) {
        EXPECT_EQ(FormatOf(dir.File(name)) & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC) << name;
        EXPECT_EQ(ReadSound(dir.File(name)).samples, ReadSound(dir.File("named.flac")).samples) << name;
    }
}

// Level 1 makes a smaller file than level 0; a lossless one decodes to
// the same samples either way.
TEST(OutputChoice, CompressionLevelTradesSizeForQualityOrSpeed)
{
    ScratchDirectory dir;
    WriteInput(dir.File("in.wav"));
    const HostResult formats = RunHost({"formats"});
    ASSERT_EQ(formats.exitCode, 0);
    const struct {
        const char* extension;
        bool lossless;
    } cases[] = {{"flac", true}, {"ogg", false}, {"opus", false}, {"mp3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        const std::string type = c.extension;
        // The space or line end in front makes the match start at the beginning of a word.
        if (!Contains(formats.out, " " + type) && !Contains(formats.out, "\n" + type)) continue;  // not in this libsndfile
        std::vector<std::uintmax_t> sizes;
        for (const char* level : {"0", "1"}) {
            const std::string out = dir.File(std::string("level") + level + "." + c.extension);
            const HostResult run = RunHost({"-q", "process", "--compression", level, dir.File("in.wav"), out});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            sizes.push_back(std::filesystem::file_size(out));
        }
        EXPECT_LT(sizes[1], sizes[0]);
        // A lossy codec may decode differently at each level, so the samples are compared for FLAC
        // alone.
        if (c.lossless) {
            EXPECT_EQ(ReadSound(dir.File(std::string("level0.") + c.extension)).samples,
                      ReadSound(dir.File(std::string("level1.") + c.extension)).samples);
        }
    }
}

TEST(OutputChoice, CompressionIsRefusedWhereTheFormatHasNoneAndNothingIsWritten)
{
    ScratchDirectory dir;
    WriteInput(dir.File("in.wav"));
    for (const auto& [out, container] : std::vector<std::pair<std::string, std::string>>{
             {"out.wav", "WAV"}, {"out.aiff", "AIFF"}}) {
        const HostResult run = RunHost({"process", "--compression", "0.5", dir.File("in.wav"), dir.File(out)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "sorvanta: " + dir.File(out) + ": " + container +
                               " 16-bit PCM has no compression level; --compression is for FLAC, Ogg and MP3\n");
        // The refusal has to come before OUT is created.
        EXPECT_FALSE(std::filesystem::exists(dir.File(out)));
    }
}

TEST(OutputChoice, FormatsListsWhatThisBuildWrites)
{
    const HostResult run = RunHost({"formats"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* line : {"\nwav wave: WAV (Microsoft)", "\nflac: FLAC (Free Lossless Audio Codec); --compression\n",
                             "\n    --encoding pcm8 pcm16 pcm24\n", "\naif aiff aifc: AIFF"}) {
        EXPECT_TRUE(Contains(run.out, line)) << line << "\n" << run.out;
    }
    // Every type listed is one that -t accepts.
    for (std::size_t at = run.out.find("\n\n"); at != std::string::npos; at = run.out.find('\n', at)) {
        // The search starts at the first blank line. The first pass lands on its second line end
        // and is skipped; the next steps past that to the start of the first type's line. Indented
        // lines are details of a type and are skipped too.
        ++at;
        if (at >= run.out.size() || run.out[at] == ' ' || run.out[at] == '\n') continue;
        const std::string types = run.out.substr(at, run.out.find(':', at) - at);
        for (std::size_t start = 0; start < types.size();) {
            // The last name has no space after it: find gives npos, which min turns into the
            // length of the text.
            const std::size_t end = std::min(types.find(' ', start), types.size());
            const std::string type = types.substr(start, end - start);
            // --help ends the run without IN or OUT, so the exit code tells whether -t took the
            // name.
            EXPECT_EQ(RunHost({"process", "-t", type, "--help"}).exitCode, 0) << type;
            start = end + 1;
        }
    }
}

} // namespace
} // namespace sorvanta::test
