// `sorvanta process` end to end: the real executable, the real plug-in,
// files made here, results checked sample for sample.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/host/host_process.h"
#include "tests/host/reference_mix.h"
#include "tests/host/sound_files.h"

namespace sorvanta::test {
namespace {

// Samples in units of full scale.
std::vector<double> InUnits(const Sound& sound)
{
    // Works on a copy, so the caller's Sound keeps its own units. If full scale is 32768, a stored
    // -16384 becomes -0.5.
    std::vector<double> values(sound.samples);
    const double fullScale = FullScale(sound.format);
    for (auto& value : values) value /= fullScale;
    return values;
}

// Turns {a, b} into {a, a, b, b}, the interleaved left, right order that WidenAtDefaults reads in
// steps of two. It gives the model the same two equal channels that --stereo is expected to make
// of a mono file.
std::vector<double> Duplicated(const std::vector<double>& mono)
{
    std::vector<double> stereo;
    for (double sample : mono) stereo.insert(stereo.end(), {sample, sample});
    return stereo;
}

// Index of the first difference, or -1: a whole-vector EXPECT_EQ would
// print a million samples.
long FirstDifference(const std::vector<double>& expected, const std::vector<double>& actual)
{
    // Lengths are compared before any value. With 10 expected and 8 actual samples the result is
    // 8, the first index only one side has, even if an earlier sample differs as well.
    if (expected.size() != actual.size()) return static_cast<long>(std::min(expected.size(), actual.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // A NaN on either side counts as a difference, because it compares equal to nothing.
        if (!(expected[i] == actual[i])) return static_cast<long>(i);
    }
    // Two empty vectors end here too, which is what the case with 0 frames relies on.
    return -1;
}

// One input file and the settings it is made with. The frames are counted per channel, so the file
// holds frames * channels samples, and the name becomes the end of the test's name, where
// GoogleTest takes only letters, digits and underscores.
struct WideningCase {
    const char* name;
    int format;
    int channels;  // 1: a mono file widened with --stereo
    int sampleRate;
    std::size_t frames;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const WideningCase& c, std::ostream* os) { *os << c.name; }

class Widening : public ::testing::TestWithParam<WideningCase> {};

// Runs the host on noise and compares its file with the model's mix of the same samples. The input
// stays in memory, so the expectation is built from what was written and not from a second read of
// the file.
TEST_P(Widening, OutputIsTheDefaultMixOfTheInput)
{
    const WideningCase& c = GetParam();
    ScratchDirectory dir;
    const Sound input{c.format, c.channels, c.sampleRate, Noise(c.format, c.frames * c.channels, 7)};
    WriteSound(dir.File("in"), input);

    // Without an extension OUT keeps IN's container.
    std::vector<std::string> arguments{"process", dir.File("in"), dir.File("out")};
    // Here the option goes in front of the command word, while other tests put it behind; the host
    // has to take both. For stereo cases it is left out, since it would only add a note to stderr.
    if (c.channels == 1) arguments.insert(arguments.begin(), "--stereo");
    const HostResult run = RunHost(arguments);
    // Has to stop the test, not just record a failure: after a failed run there may be no output
    // file for ReadSound to open.
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Sound output = ReadSound(dir.File("out"));
    EXPECT_EQ(output.format, c.format);
    EXPECT_EQ(output.channels, 2);
    EXPECT_EQ(output.sampleRate, c.sampleRate);
    // The model takes only interleaved stereo in units of full scale, so a mono input is doubled
    // first, as --stereo should do.
    const std::vector<double> stereo = c.channels == 1 ? Duplicated(InUnits(input)) : InUnits(input);
    // Rounding to the file's steps comes last and once, after the whole mix. That makes the
    // expected values exact in the units of output.samples, so the comparison needs no tolerance.
    const std::vector<double> expected = AsStored(WidenAtDefaults(stereo, c.sampleRate), c.format);
    const long at = FirstDifference(expected, output.samples);
    // The samples are interleaved, so index 7 is frame 3, right. When the lengths differ the index
    // may lie past the end of one vector; the bounds checks then print 0.0 for that side instead
    // of reading beyond it. The message is only built when the check fails.
    EXPECT_EQ(at, -1) << "frame " << at / 2 << (at % 2 ? " right" : " left") << ": expected "
                      << (at >= 0 && static_cast<std::size_t>(at) < expected.size() ? expected[at] : 0.0) << ", got "
                      << (at >= 0 && static_cast<std::size_t>(at) < output.samples.size() ? output.samples[at] : 0.0);
}

// Lengths cross the host's blocks (4096 frames in line, as these short
// files run, 16384 on threads) and the plug-in's 4096-sample pulls, end
// exactly on a block, fall short of the delay, or are empty.
INSTANTIATE_TEST_SUITE_P(
    Process, Widening,
    ::testing::Values(WideningCase{"double_44100_partial_block", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100, 50000},
                      WideningCase{"float_48000_whole_blocks", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 32768},
                      WideningCase{"pcm16_shorter_than_delay", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 100},
                      WideningCase{"pcm16_empty", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 0},
                      WideningCase{"flac_pcm24_96000", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 96000, 40000},
                      WideningCase{"aiff_pcm32", SF_FORMAT_AIFF | SF_FORMAT_PCM_32, 2, 44100, 20000},
                      WideningCase{"mono_double_with_stereo", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, 30000},
                      WideningCase{"mono_pcm16_with_stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 20000}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the format varies here; rate and length are the same for each case and stand in the test
// itself.
struct MonoCase {
    const char* name;
    int format;
};

void PrintTo(const MonoCase& c, std::ostream* os) { *os << c.name; }

class MonoPassthrough : public ::testing::TestWithParam<MonoCase> {};

// Mono without --stereo is not mixed at all, so the file read back must hold the very samples that
// went in. No model is needed, and any detour through a narrower type would show up in the wide
// formats.
TEST_P(MonoPassthrough, IsBitExactInTheSameFormat)
{
    ScratchDirectory dir;
    const int format = GetParam().format;
    const Sound input{format, 1, 44100, Noise(format, 40000, 11)};
    WriteSound(dir.File("in"), input);

    // The quiet option is placed before the command here, and err then has nothing in it but the
    // reason for a failure.
    const HostResult run = RunHost({"--quiet", "process", dir.File("in"), dir.File("out")});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Sound output = ReadSound(dir.File("out"));
    EXPECT_EQ(output.format, format);
    EXPECT_EQ(output.channels, 1);
    EXPECT_EQ(output.sampleRate, 44100);
    // Both sides are in the units of the same format, so they are compared as read, without
    // scaling.
    EXPECT_EQ(FirstDifference(input.samples, output.samples), -1);
}

// Both kinds of 8-bit samples are covered: WAV stores them unsigned and AIFF signed, so a mix-up
// of the two would shift each value by half the range.
INSTANTIATE_TEST_SUITE_P(Process, MonoPassthrough,
                         ::testing::Values(MonoCase{"wav_u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
                                           MonoCase{"wav_16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                           MonoCase{"wav_24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                                           MonoCase{"wav_32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
                                           MonoCase{"aiff_s8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8},
                                           MonoCase{"flac_16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                           MonoCase{"flac_24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                                           MonoCase{"wav_float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                                           MonoCase{"wav_double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE}),
                         [](const auto& info) { return std::string(info.param.name); });

// The word serves twice, as the argument of --encoding and as the test's name, so it must stay
// free of dashes and spaces. The subtype is combined with the WAV container to give the whole
// expected format.
struct EncodingCase {
    const char* encoding;
    int expectedSubtype;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.encoding; }

class IntegerEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Values beyond full scale saturate instead of wrapping round, and
// fractions of a step round to the nearest step (ties to even) rather
// than towards minus infinity.
TEST_P(IntegerEncoding, SaturatesAndRoundsToNearest)
{
    ScratchDirectory dir;
    const EncodingCase& c = GetParam();
    // One integer step in units of full scale. At a full scale of 128 it is 1/128, so 100.75 *
    // step lies three quarters of the way from step 100 to step 101.
    const double step = 1.0 / FullScale(SF_FORMAT_WAV | c.expectedSubtype);
    // The top of the range is one step below full scale, so 1.0 is stored as fullScale - 1 just
    // like 1.5 and 1e9, while -1.0 fits exactly and -1.5 and -1e9 are held at it. The fractions
    // become 101, -101, 100, 100, 102 and -100: the ties 100.5 and 101.5 go to different sides,
    // which rounding half up would not give. About 100 steps is small enough to stay in range even
    // at 8 bits.
    const std::vector<double> values{1.5,          -1.5,         1.0,          -1.0,         1e9,          -1e9,
                                     0.5,          -0.25,        100.75 * step, -100.75 * step, 100.25 * step,
                                     100.5 * step, 101.5 * step, -100.5 * step, 0.0};
    // A file of doubles can carry values beyond full scale and between steps. It is mono and run
    // without --stereo, so the conversion to integers is the only thing that changes the samples.
    WriteSound(dir.File("in.wav"), Sound{SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, values});

    const HostResult run = RunHost({"--quiet", "--encoding", c.encoding, "process", dir.File("in.wav"), dir.File("out.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Sound output = ReadSound(dir.File("out.wav"));
    EXPECT_EQ(output.format, SF_FORMAT_WAV | c.expectedSubtype);
    const std::vector<double> expected = AsStored(values, output.format);
    // Fifteen values are few enough to print, so the vectors are compared whole here.
    EXPECT_EQ(output.samples, expected);
}

INSTANTIATE_TEST_SUITE_P(Process, IntegerEncoding,
                         ::testing::Values(EncodingCase{"pcm8", SF_FORMAT_PCM_U8}, EncodingCase{"pcm16", SF_FORMAT_PCM_16},
                                           EncodingCase{"pcm24", SF_FORMAT_PCM_24}, EncodingCase{"pcm32", SF_FORMAT_PCM_32}),
                         [](const auto& info) { return std::string(info.param.encoding); });

// The options are placed before the command word, and an empty list leaves the choice of encoding
// to the host. The expected format is container and subtype together, without byte order bits.
struct ContainerCase {
    const char* name;
    int inputFormat;
    const char* outputName;
    std::vector<std::string> options;
    int expectedFormat;
};

void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

class OutputFormat : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(OutputFormat, FollowsExtensionAndEncoding)
{
    ScratchDirectory dir;
    const ContainerCase& c = GetParam();
    // One input name serves all the formats, so it tells the host nothing about what the file
    // holds. 2 * 5000 samples make the 5000 frames checked below.
    WriteSound(dir.File("in.snd"), Sound{c.inputFormat, 2, 32000, Noise(c.inputFormat, 2 * 5000, 3)});

    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"process", dir.File("in.snd"), dir.File(c.outputName)});
    const HostResult run = RunHost(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const Sound output = ReadSound(dir.File(c.outputName));
    // The masks drop the bits for byte order, which are not part of what is tested.
    EXPECT_EQ(output.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), c.expectedFormat);
    EXPECT_EQ(output.channels, 2);
    EXPECT_EQ(output.sampleRate, 32000);
    // Only the number of frames is compared, not the samples: Vorbis and MP3 are lossy, so exact
    // values cannot be expected of them.
    EXPECT_EQ(output.Frames(), 5000u);
}

// Without --encoding the input's subtype is kept where the new container can hold it. FLAC has no
// float samples, so float input becomes 24-bit there; decoded MP3 is also written as 24-bit, and
// an .ogg name gives Vorbis. The extension counts in capitals too, and --encoding is given both as
// two words and with an equals sign.
INSTANTIATE_TEST_SUITE_P(
    Process, OutputFormat,
    ::testing::Values(
        ContainerCase{"wav_to_flac", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        ContainerCase{"float_to_flac_keeps_24_bits", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.flac", {},
                      SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        ContainerCase{"wav_to_aif", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "out.aif", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        ContainerCase{"aiff_to_upper_case_wav", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "OUT.WAV", {},
                      SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        ContainerCase{"unknown_extension_keeps_container", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.data", {},
                      SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        ContainerCase{"wav_to_ogg", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.ogg", {}, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        ContainerCase{"mp3_to_wav_decodes_to_pcm", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "out.wav", {},
                      SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        ContainerCase{"encoding_float", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {"--encoding", "float"},
                      SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        ContainerCase{"encoding_pcm8_in_aiff_is_signed", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.aiff",
                      {"--encoding=pcm8"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_S8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Process, InputMayBeTheOutput)
{
    ScratchDirectory dir;
    // Double samples are stored as they are, so the result can be compared with the model
    // directly, without AsStored. This copy in memory is also the only one left once the run has
    // replaced the file.
    const Sound input{SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2, 44100, Noise(SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 2 * 20000, 5)};
    WriteSound(dir.File("song.wav"), input);

    const HostResult run = RunHost({"process", dir.File("song.wav"), dir.File("song.wav")});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The file is both read and written, so the new content may need a second file for a while;
    // none may be left behind.
    EXPECT_EQ(dir.Snapshot().size(), 1u) << "only song.wav remains";
    EXPECT_EQ(FirstDifference(WidenAtDefaults(input.samples, 44100), ReadSound(dir.File("song.wav")).samples), -1);
}

TEST(Process, ReportsOnStderrUnlessQuiet)
{
    ScratchDirectory dir;
    // 1200 samples in one channel and 2400 in two are both 1200 frames, the number each report
    // line below must show.
    WriteSound(dir.File("mono.wav"), Sound{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, Noise(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1200, 1)});
    WriteSound(dir.File("stereo.wav"), Sound{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, Noise(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2400, 1)});

    // The line saying what was written, then the figures before and after.
    const HostResult stereo = RunHost({"process", dir.File("stereo.wav"), dir.File("a.wav")});
    // Nothing but stderr carries the report, so standard output stays free.
    EXPECT_EQ(stereo.out, "");
    const std::string wrote = "sorvanta: wrote " + dir.File("a.wav") + " (2 ch, 48000 Hz, WAV 16-bit PCM, 1200 frames)\n";
    EXPECT_EQ(stereo.err.substr(0, wrote.size()), wrote);
    // Only the heading and the first row's label are looked for, since the figures themselves are
    // not the subject here.
    EXPECT_NE(stereo.err.find("input    output\nphase correlation"), std::string::npos) << stereo.err;

    // A mono file is left alone, which is rarely what the user wanted: say
    // how to get it widened.
    const HostResult mono = RunHost({"process", dir.File("mono.wav"), dir.File("b.wav")});
    // A search backwards from position 0 can match only there, so this tests for a prefix. It also
    // fixes the order: the note about mono comes before the line on what was written.
    EXPECT_EQ(mono.err.rfind("sorvanta: " + dir.File("mono.wav") +
                                 ": mono input passes through unchanged; add --stereo to widen it\n"
                                 "sorvanta: wrote " + dir.File("b.wav") +
                                 " (1 ch, 48000 Hz, WAV 16-bit PCM, 1200 frames)\n",
                             0),
              0u)
        << mono.err;

    // Names that could break these lines are quoted, control characters
    // spelled out.
    ASSERT_EQ(std::rename(dir.File("mono.wav").c_str(), dir.File("mo\nno.wav").c_str()), 0);
    const HostResult oddNames = RunHost({"process", dir.File("mo\nno.wav"), dir.File("b\x1B[2J.wav")});
    EXPECT_EQ(oddNames.exitCode, 0) << oddNames.err;
    // The doubled backslashes stand for a backslash and a letter as printed, where the real names
    // hold a line feed and an escape character. The quotes appear only for such names; the plain
    // ones above are printed without them.
    EXPECT_EQ(oddNames.err.rfind("sorvanta: '" + dir.File("mo\\nno.wav") +
                                     "': mono input passes through unchanged; add --stereo to widen it\n"
                                     "sorvanta: wrote '" + dir.File("b\\x1B[2J.wav") +
                                     "' (1 ch, 48000 Hz, WAV 16-bit PCM, 1200 frames)\n",
                                 0),
              0u)
        << oddNames.err;
    // The quiet runs below read mono.wav again under its first name.
    ASSERT_EQ(std::rename(dir.File("mo\nno.wav").c_str(), dir.File("mono.wav").c_str()), 0);

    // --stereo on a stereo file changes nothing, which is said too.
    const HostResult stereoTwice = RunHost({"process", "--stereo", dir.File("stereo.wav"), dir.File("d.wav")});
    EXPECT_EQ(stereoTwice.exitCode, 0) << stereoTwice.err;
    EXPECT_EQ(stereoTwice.err.rfind("sorvanta: " + dir.File("stereo.wav") +
                                        ": --stereo does nothing here: IN is already stereo\n"
                                        "sorvanta: wrote " + dir.File("d.wav") +
                                        " (2 ch, 48000 Hz, WAV 16-bit PCM, 1200 frames)\n",
                                    0),
              0u)
        << stereoTwice.err;

    // With --stereo the stereo file would otherwise bring the note that the option does nothing,
    // so -q has to silence notes as well as the report. Each run writes over the c.wav of the one
    // before.
    for (const char* in : {"mono.wav", "stereo.wav"}) {
        const HostResult quiet = RunHost({"process", "-q", "--stereo", dir.File(in), dir.File("c.wav")});
        EXPECT_EQ(quiet.exitCode, 0);
        EXPECT_EQ(quiet.out + quiet.err, "") << in;
    }
    // Without --stereo this run would print the note on mono input, which the loop above never
    // reaches.
    const HostResult quiet = RunHost({"process", "-q", dir.File("mono.wav"), dir.File("c.wav")});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");
}

} // namespace
} // namespace sorvanta::test
