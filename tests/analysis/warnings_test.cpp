// When the host warns, from the figures of input and output.
#include <gtest/gtest.h>

#include <string>

#include "host/analysis/warnings.h"

namespace sorvanta::test {
namespace {

using host::analysis::StereoFigures;

// Builds two-channel figures from the two values that vary between cases. Correlation is set to
// 0.0, and fields not assigned here keep the defaults of StereoFigures, so a case that needs
// clipping or non-finite counts sets them afterwards.
StereoFigures Stereo(double sideToMidDb, double monoChangeDb)
{
    StereoFigures f;
    f.channels = 2;
    f.sideToMidDb = sideToMidDb;
    f.monoChangeDb = monoChangeDb;
    f.correlation = 0.0;
    return f;
}

// One row of the table. The fragments are matched by position, and an empty list requires that no
// warning at all is given.
struct WarningCase {
    const char* name;
    StereoFigures input, output;
    bool integerOutput;
    std::vector<std::string> expected;  // a fragment of each warning, in order
};

TEST(Warnings, GivenWhereTheUserIsAboutToBeHurt)
{
    StereoFigures clipped = Stereo(-6.0, -1.0);
    clipped.clippedSamples = 12;
    clipped.samplePeak = 1.5;
    // The largest positive 16-bit sample as a fraction of full scale. A peak of 1.5 is 3.52 dB
    // above full scale, and the advice of 3.6 dB brings it below this level.
    clipped.clipLevel = 32767.0 / 32768.0;
    StereoFigures floatOver = Stereo(-6.0, -1.0);
    floatOver.clippedSamples = 2;
    floatOver.samplePeak = 2.0;
    StereoFigures clippedInput = Stereo(-30.0, -0.1);
    clippedInput.clippedSamples = 5;
    // The peak sits exactly on the clip level, about -0.0003 dB, which is why the expected text
    // reads -0.00 dBFS.
    clippedInput.samplePeak = 32767.0 / 32768.0;
    clippedInput.clipLevel = 32767.0 / 32768.0;
    StereoFigures nanInput = Stereo(-30.0, -0.1);
    nanInput.nonFiniteSamples = 1;
    StereoFigures nanOutput = Stereo(-6.0, -1.0);
    nanOutput.nonFiniteSamples = 3;
    // A hugely negative but finite ratio, far below that of the near-mono case, must still raise
    // nothing when there is one channel.
    StereoFigures monoInput = Stereo(-1e300, 0.0);
    monoInput.channels = 1;

    const WarningCase cases[] = {
        {"near-mono input widened", Stereo(-30.0, -0.1), Stereo(-6.0, -1.0), true, {}},
        {"integer output clipped", Stereo(-30.0, -0.1), clipped, true,
         {"12 samples clipped (peak 3.52 dBFS); lower the input by 3.6 dB"}},
        {"float output at or beyond full scale", Stereo(-30.0, -0.1), floatOver, false,
         {"2 samples at or above full scale (peak 6.02 dBFS); lower the input by 6.1 dB"}},
        {"clipped input, clipped output", clippedInput, clipped, true,
         {"5 samples already clipped (peak -0.00 dBFS)", "12 samples clipped"}},
        {"out of phase", Stereo(12.0, -14.0), Stereo(-6.0, -1.0), true, {"input is out of phase"}},
        {"uncorrelated is not out of phase", Stereo(0.0, -3.0), Stereo(0.0, -1.5), true, {}},
        {"already wide", Stereo(-2.0, -2.0), Stereo(-5.0, -1.0), true,
         {"already wide (side-to-mid ratio -2.0 dB); widening made it narrower (-5.0 dB)"}},
        {"non-finite input", nanInput, Stereo(-6.0, -1.0), true,
         {"1 sample non-finite; the figures measure them as silence"}},
        {"non-finite in a float output", Stereo(-30.0, -0.1), nanOutput, false,
         {"3 samples non-finite, kept as they are in the float file"}},
        // The caller says they were written as 0.
        {"non-finite in an integer output", Stereo(-30.0, -0.1), nanOutput, true, {}},
        {"mono input", monoInput, Stereo(-6.0, -1.0), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto warnings = host::analysis::Warnings(c.input, c.output, c.integerOutput);
        // Stops the case on a count mismatch, since the loop below indexes the expected fragments
        // by warning number.
        ASSERT_EQ(warnings.size(), c.expected.size());
        for (std::size_t i = 0; i < warnings.size(); ++i) {
            EXPECT_NE(warnings[i].text.find(c.expected[i]), std::string::npos) << warnings[i].text;
        }
    }
}

TEST(Warnings, AttenuationBringsThePeakStrictlyBelowTheClipLevel)
{
    using host::analysis::AttenuationToAvoidClipping;
    // A peak equal to the clip level is 0 dB over, yet the result is 0.1, because a peak left on
    // the level would still count as clipped.
    EXPECT_DOUBLE_EQ(AttenuationToAvoidClipping(1.0, 1.0), 0.1);
    EXPECT_DOUBLE_EQ(AttenuationToAvoidClipping(2.0, 1.0), 6.1);  // 6.02 dB over
    // 1.5 against this level is about 3.522 dB over, which goes up to the next tenth.
    EXPECT_DOUBLE_EQ(AttenuationToAvoidClipping(1.5, 32767.0 / 32768.0), 3.6);
}

} // namespace
} // namespace sorvanta::test
