// A float file written mostly raw must come out byte for byte as
// libsndfile's float writer alone makes it, PEAK chunk included, in every
// container that stores floats, block by block as the host writes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/files/sound_file.h"
#include "host/files/unique_fd.h"
#include "tests/host/sound_files.h"

namespace sorvanta::host {
namespace {

using Block = std::vector<float>;  // interleaved

// Each block is handed over in one write call, so a case fixes both the samples and where the
// calls split them. A block's length must be a multiple of `channels`, since the writers divide
// one by the other to get frames.
struct Case {
    const char* name;
    int channels;
    std::vector<Block> blocks;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The fixed seed makes a failing case fail again with the same samples. Values stay within plus or
// minus `scale`, which lets a caller decide which block can hold the peak.
Block Noise(int channels, std::size_t frames, float scale, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-scale, scale);
    Block block(frames * static_cast<std::size_t>(channels));
    for (float& sample : block) sample = value(random);
    return block;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    {
        Case growing{"noise whose peaks grow from block to block, and one that shrinks", 2, {}};
        // The scale runs 0.2, 0.4, 0.6, 0.8, 1.0 and then back to 0.2, so the last block must
        // leave the recorded peaks alone. The lengths, 1000 to 1185 frames, differ so that a
        // peak's position cannot be worked out from one fixed block size.
        for (int i = 0; i < 6; ++i) growing.blocks.push_back(Noise(2, 1000 + 37 * i, 0.2f * (i % 5 + 1), 7 + i));
        cases.push_back(growing);
    }
    // Each case below ends with a record that shows what it is about.
    cases.push_back({"ties within a block and across blocks, negative peaks", 2,
                     {{0.1f, 0.2f, 0.5f, -0.5f, 0.3f, 0.1f, 0.5f, -0.5f, -0.25f, 0.5f},
                      {0.5f, -0.75f, -0.5f, 0.75f, 0.2f, 0.1f}}});
    // The second channel peaks at 0.8 on frame 2, the last of its block, and is then beaten by
    // 0.85 on the first frame of the next. That position has to be stored as 3, counted from the
    // start of the file and not of the block.
    cases.push_back({"peaks on a block's first and last frames", 2,
                     {{0.9f, 0.1f, 0.2f, 0.3f, 0.1f, -0.8f}, {0.3f, 0.85f, 0.1f, 0.1f}}});
    // A comparison with NaN is false, so a NaN taken as the starting maximum behaves differently
    // from one met later in the scan. Both places occur here, in either channel, because the chunk
    // must agree with libsndfile in each.
    cases.push_back({"NaN first in a channel, and within blocks", 2,
                     {{0.1f, kNaN, 0.75f, 0.9f, 0.2f, -0.3f},
                      {0.2f, 0.5f, kNaN, 0.1f, 0.7f, kNaN, -0.3f, 0.2f},
                      {kNaN, kNaN, 0.8f, 0.95f},
                      {kNaN, 0.1f, 0.99f, 0.3f}}});
    cases.push_back({"infinities", 2, {{0.3f, 0.1f, -kInfinity, 0.2f, 0.4f, 0.5f}, {kInfinity, 0.1f, 0.5f, kInfinity}}});
    // Negative zero equals zero when compared but has another bit pattern, so this shows both that
    // silence sets the same peak and that the sign survives the raw copy.
    cases.push_back({"silence and negative zeros", 2, {{0.f, -0.f, -0.f, 0.f}, {-0.f, -0.f}}});
    cases.push_back({"mono", 1, {Noise(1, 999, 0.5f, 3), Noise(1, 1001, 0.9f, 4), {0.9f, kNaN, 1.5f}}});
    cases.push_back({"three channels", 3, {Noise(3, 1000, 0.5f, 5), Noise(3, 501, 0.7f, 6)}});
    cases.push_back({"four channels", 4, {Noise(4, 1003, 0.5f, 8), Noise(4, 17, 0.9f, 9)}});
    return cases;
}

// The PEAK chunk carries the second it was written in; nothing else may
// differ.
std::string WithoutPeakTime(std::string bytes)
{
    // The time lies 12 bytes after the start of the chunk's name: name, size and version take four
    // bytes each. With a name at byte 100, bytes 112 to 115 are cleared. The size check keeps a
    // match near the end of the file from being written past.
    for (std::size_t at = bytes.find("PEAK"); at != std::string::npos; at = bytes.find("PEAK", at + 4)) {
        if (at + 16 <= bytes.size()) std::memset(&bytes[at + 12], 0, 4);
    }
    return bytes;
}

std::string WrittenByLibsndfile(const std::string& path, int format, const Case& sound)
{
    SF_INFO info{};
    info.format = format;
    info.channels = sound.channels;
    info.samplerate = 44100;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    for (const Block& block : sound.blocks) {
        const auto frames = static_cast<sf_count_t>(block.size() / static_cast<std::size_t>(sound.channels));
        EXPECT_EQ(sf_writef_float(file, block.data(), frames), frames);
    }
    // Closing completes the header, so the file can be read back only after this.
    sf_close(file);
    return test::ReadFile(path);
}

std::string WrittenByTheHost(const std::string& path, int format, const Case& sound)
{
    {
        // O_EXCL demands a path that does not exist yet, hence the fresh name for each comparison.
        // The descriptor is declared before the writer and so outlives it, and the inner scope
        // ends both before the file is read.
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
        SoundWriter writer(fd.Get(), path, SoundFormat{format, sound.channels, 44100});
        for (const Block& block : sound.blocks) {
            writer.Write(block.data(), block.size() / static_cast<std::size_t>(sound.channels));
        }
        writer.Close();
    }
    return test::ReadFile(path);
}

TEST(FloatOutput, IsWhatLibsndfileWritesItself)
{
    // Every container this libsndfile writes, whichever takes floats.
    std::vector<int> containers;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The field works both ways: it goes in as an index into the library's list and comes back
        // as the container's format code.
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info);
        containers.push_back(info.format);
    }
    const int byteOrders[] = {SF_ENDIAN_FILE, SF_ENDIAN_LITTLE, SF_ENDIAN_BIG};
    test::ScratchDirectory scratch;
    int compared = 0;
    for (const Case& sound : Cases()) {
        for (const int container : containers) {
            for (const int byteOrder : byteOrders) {
                const int format = container | SF_FORMAT_FLOAT | byteOrder;
                SF_INFO check{0, 44100, sound.channels, format, 0, 0};
                // Many combinations of container, byte order and channel count do not exist; the
                // library itself decides which to skip.
                if (!sf_format_check(&check)) continue;
                const std::string name = std::to_string(compared++);
                SCOPED_TRACE(::testing::Message() << sound.name << ", format 0x" << std::hex << format);
                const std::string expected = WrittenByLibsndfile(scratch.File(name + ".ref"), format, sound);
                // Two empty files would compare equal, so an unwritten reference has to stop the
                // test here.
                ASSERT_FALSE(expected.empty());
                EXPECT_EQ(WithoutPeakTime(WrittenByTheHost(scratch.File(name + ".out"), format, sound)),
                          WithoutPeakTime(expected));
            }
        }
    }
    // Guards against the format check skipping nearly everything. With nine cases, 21 comparisons
    // means more than two formats a case on average.
    EXPECT_GT(compared, 20);
}

TEST(FloatOutput, PeakChunkHoldsTheLargestMagnitudes)
{
    // Guards the comparison above against files with no chunk to compare.
    test::ScratchDirectory scratch;
    // The first channel's peak is the negative sample in the second block; the second channel's is
    // the negative one in the first, which 0.25 must not replace. These fractions are exact in
    // binary, so the doubles below can be compared with ==.
    const Case sound{"", 2, {{0.25f, -0.5f, 0.75f, 0.125f}, {-0.875f, 0.25f}}};
    WrittenByTheHost(scratch.File("peaks.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, sound);
    SF_INFO info{};
    SNDFILE* file = sf_open(scratch.File("peaks.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    double peaks[2] = {};
    // This asks for the peaks stored in the header instead of scanning the samples, and it fails
    // when the file stores none.
    EXPECT_EQ(sf_command(file, SFC_GET_MAX_ALL_CHANNELS, peaks, sizeof peaks), SF_TRUE);
    sf_close(file);
    EXPECT_EQ(peaks[0], 0.875);
    EXPECT_EQ(peaks[1], 0.5);
}

TEST(FloatOutput, LargestMagnitudesLeaveNaNOut)
{
    // Lengths around the vector loop's groups of sixteen, with a NaN in
    // each place in turn: first or last in a vector lane, or in the tail.
    for (const std::size_t channels : {1u, 2u, 3u, 4u}) {
        for (std::size_t frames = 1; frames <= 40; ++frames) {
            for (std::size_t nan = 0; nan < frames * channels; ++nan) {
                Block block = Noise(static_cast<int>(channels), frames, 0.5f, static_cast<std::uint32_t>(frames));
                // The noise stays within 0.5, so this last sample is its channel's peak and is
                // missed if the tail is skipped or the sign kept. The NaN goes in afterwards and
                // may overwrite it, which makes the peak fall back to the noise.
                block.back() = -0.9f;
                block[nan] = kNaN;
                std::vector<float> expected(channels, 0.0f);
                for (std::size_t i = 0; i < block.size(); ++i) {
                    // NaN fails this comparison and is passed over. A channel with nothing but
                    // NaN, as in one mono frame, keeps its starting 0.
                    if (std::fabs(block[i]) > expected[i % channels]) expected[i % channels] = std::fabs(block[i]);
                }
                // No magnitude is negative, so an entry the function leaves unset shows up as -1.
                std::vector<float> largest(channels, -1.0f);
                LargestMagnitudes(block.data(), frames, channels, largest.data());
                ASSERT_EQ(largest, expected) << channels << " channels, " << frames << " frames, NaN at " << nan;
            }
        }
    }
}

} // namespace
} // namespace sorvanta::host
