// The bundle run by lilv's lv2apply against the command-line host running
// the plug-in library, on the same float file with the same settings: the
// two must agree to the bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/lv2/float_wav.h"
#include "lv2/identity.h"
#include "tests/lv2/run_program.h"
#include "tests/support/noise.h"
#include "tests/support/scratch_space.h"

namespace sorvanta::testing {
namespace {

// Whole numbers, so std::to_string gives both programs the same exact text.
struct Settings {
    int dryOut; // %
    int exVol;  // %
    int delay;  // ms
};

// 1.2 s of noise, with a few values a mix must carry exactly: signed
// zeros, values beyond full scale, the smallest normal float.
StereoFloats TestSound(int sampleRate)
{
    // Multiplied before dividing, so these rates lose nothing: 44100 * 6 / 5 is 52920 frames. That
    // is well past the longest delay tested, 250 ms.
    const std::size_t frames = static_cast<std::size_t>(sampleRate) * 6 / 5;
    const std::vector<double> noise = Noise(frames * 2, static_cast<unsigned>(sampleRate));
    StereoFloats sound{sampleRate, {}};
    for (double sample : noise) sound.interleaved.push_back(static_cast<float>(sample * 0.9));
    // Indices count single samples: 10 and 11 are both channels of frame 5, 20 and 21 those of
    // frame 10, and 30 is the left of frame 15.
    sound.interleaved[10] = -0.0f;
    sound.interleaved[11] = -0.0f;
    sound.interleaved[20] = 2.5f;
    sound.interleaved[21] = -3.0f;
    sound.interleaved[30] = 1.17549435e-38f;
    return sound;
}

// lilv looks for bundles inside the directories LV2_PATH lists, so this names the bundle's parent.
// The variable takes the place of the default search path.
std::string BundleSearchPath()
{
    return std::string("LV2_PATH=") + SORVANTA_LV2_BUNDLE_PARENT;
}

// Compares the bits of each sample, so a lost sign on a zero counts as a difference. The sizes
// must agree before the loop indexes both.
void ExpectSameSamples(const StereoFloats& lv2, const StereoFloats& host)
{
    ASSERT_EQ(lv2.sampleRate, host.sampleRate);
    ASSERT_EQ(lv2.interleaved.size(), host.interleaved.size());
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < lv2.interleaved.size(); ++i) {
        // The increment runs only on a mismatch, so first keeps the index of the earliest one:
        // index 11 is reported as frame 5, channel 1.
        if (std::memcmp(&lv2.interleaved[i], &host.interleaved[i], sizeof(float)) != 0 && differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "first at frame " << first / 2 << " channel " << first % 2 << ": "
                             << lv2.interleaved[first] << " from the bundle, " << host.interleaved[first]
                             << " from the host";
}

StereoFloats RunBundle(const std::string& in, const std::string& out, const std::vector<std::string>& controls)
{
    std::vector<std::string> command{"lv2apply", "-i", in, "-o", out};
    command.insert(command.end(), controls.begin(), controls.end());
    command.push_back(sorvanta::lv2::kPluginUri);
    const ProgramResult result = RunProgram(command, {BundleSearchPath()});
    // Thrown rather than asserted: the ASSERT_ macros return without a value, so they cannot be
    // used in a function that returns samples.
    if (result.exitCode != 0) throw std::runtime_error("lv2apply failed: " + result.err);
    return ReadFloatWav(out);
}

StereoFloats RunHost(const std::vector<std::string>& options, const std::string& in, const std::string& out)
{
    std::vector<std::string> command{SORVANTA_HOST_EXECUTABLE};
    command.insert(command.end(), options.begin(), options.end());
    // The settings go before the process command. Float output keeps the samples from being
    // rounded to integers before the comparison.
    for (const char* argument : {"process", "--encoding", "float", "--quiet"}) command.emplace_back(argument);
    command.push_back(in);
    command.push_back(out);
    const ProgramResult result = RunProgram(command);
    if (result.exitCode != 0) throw std::runtime_error("sorvanta failed: " + result.err);
    return ReadFloatWav(out);
}

TEST(Lv2applyExactness, GivesTheHostsSamplesBitForBit)
{
    const int rates[] = {44100, 48000, 96000};
    const Settings settings[] = {{100, 80, 6}, {90, 70, -12}, {100, 80, 0}, {35, 100, 250}, {100, 0, -1}};
    ScratchDirectory scratch;
    for (const int rate : rates) {
        const std::string in = scratch.File("in-" + std::to_string(rate) + ".wav");
        WriteFloatWav(in, TestSound(rate));
        // The two output names are reused for each setting, which works because the samples are
        // read back into memory before the next run.
        for (const Settings& s : settings) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, DryOut " << s.dryOut << ", ExVol " << s.exVol
                                              << ", Delay " << s.delay);
            const StereoFloats lv2 = RunBundle(in, scratch.File("lv2.wav"),
                                               {"-c", "dry_out", std::to_string(s.dryOut), "-c", "ex_vol",
                                                std::to_string(s.exVol), "-c", "delay", std::to_string(s.delay)});
            const StereoFloats host = RunHost({"--dry-out=" + std::to_string(s.dryOut),
                                               "--ex-vol=" + std::to_string(s.exVol),
                                               "--delay=" + std::to_string(s.delay)},
                                              in, scratch.File("host.wav"));
            ExpectSameSamples(lv2, host);
        }
    }
}

// lv2apply without controls takes the ports' defaults, which must be the
// host's built-in settings.
TEST(Lv2applyExactness, DefaultsAreTheBuiltInSettings)
{
    ScratchDirectory scratch;
    const std::string in = scratch.File("in.wav");
    WriteFloatWav(in, TestSound(44100));
    // Neither program is given a setting. The order in which the two arguments are evaluated is
    // open, and does not matter as they write to different files.
    ExpectSameSamples(RunBundle(in, scratch.File("lv2.wav"), {}), RunHost({}, in, scratch.File("host.wav")));
}

} // namespace
} // namespace sorvanta::testing
