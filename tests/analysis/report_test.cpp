// The JSON report as a program reading it sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "host/analysis/figure_table.h"
#include "host/analysis/report.h"

namespace sorvanta::test {
namespace {

using host::analysis::MeasuredFile;
using host::analysis::ReportEntry;
using nlohmann::json;

TEST(Report, HoldsEveryFigureWithNullForUndefinedAndInfiniteOnes)
{
    MeasuredFile input{"in.wav", "WAV 16-bit PCM", {}};
    input.figures.channels = 2;
    input.figures.sampleRate = 44100;
    input.figures.frames = 88200;
    input.figures.correlation = 0.25;
    // JSON has no infinity, so this figure has to arrive as null, just like one that was never
    // set.
    input.figures.sideToMidDb = -std::numeric_limits<double>::infinity();
    input.figures.samplePeak = 0.5;
    input.figures.clippedSamples = 3;
    ReportEntry processed{"in.wav", "out.wav", input, input, {"a warning"}, std::nullopt};
    // A file that failed before it was measured: neither input nor output, only the error text.
    ReportEntry failed{"broken.wav", "out/broken.wav", std::nullopt, std::nullopt, {}, "broken.wav: malformed"};

    const json report = json::parse(host::analysis::RenderReport({processed, failed}, "9.9.9"));
    EXPECT_EQ(report["version"], "9.9.9");
    ASSERT_EQ(report["files"].size(), 2u);

    const json& file = report["files"][0];
    EXPECT_EQ(file["input"]["path"], "in.wav");
    EXPECT_EQ(file["output"]["format"], "WAV 16-bit PCM");
    // Derived from the figures: 88200 frames / 44100 per second = 2.0 s.
    EXPECT_EQ(file["input"]["seconds"], 2.0);
    const json& figures = file["input"]["figures"];
    // One key per table row, so an undefined figure keeps its key with a null value instead of
    // disappearing.
    EXPECT_EQ(figures.size(), host::analysis::FigureRows().size());
    EXPECT_EQ(figures["correlation"], 0.25);
    EXPECT_TRUE(figures["side_to_mid_db"].is_null());
    EXPECT_TRUE(figures["worst_window_correlation"].is_null());
    // The type is checked separately because the JSON library compares numbers by value, so 3.0
    // would also equal 3.
    EXPECT_TRUE(figures["clipped_samples"].is_number_unsigned());
    EXPECT_EQ(figures["clipped_samples"], 3);
    // 20 * log10(0.5) = -6.0206.
    EXPECT_NEAR(figures["sample_peak_dbfs"].get<double>(), -6.0206, 1e-4);
    EXPECT_EQ(file["warnings"], json::array({"a warning"}));
    EXPECT_TRUE(file["error"].is_null());

    // Left at its default above: a count of none is the number 0, not null.
    EXPECT_EQ(figures["non_finite_samples"], 0);

    const json& broken = report["files"][1];
    // Compares the whole object, so any further key beside the path would fail.
    EXPECT_EQ(broken["input"], json({{"path", "broken.wav"}}));
    EXPECT_EQ(broken["error"], "broken.wav: malformed");
}

TEST(Report, ASignalOfNothingButNaNHasNoPeak)
{
    MeasuredFile input{"nan.wav", "WAV 32-bit float", {}};
    input.figures.channels = 2;
    input.figures.sampleRate = 44100;
    input.figures.frames = 10;
    // 10 frames times 2 channels: all samples are non-finite, which leaves nothing to take a peak
    // from. The peak must then be null, while the counts stay numbers.
    input.figures.nonFiniteSamples = 20;
    const json report = json::parse(host::analysis::RenderReport({{"nan.wav", "", input, std::nullopt, {}, {}}}, "1"));
    const json& figures = report["files"][0]["input"]["figures"];
    EXPECT_EQ(figures["non_finite_samples"], 20);
    EXPECT_TRUE(figures["sample_peak_dbfs"].is_null());
    EXPECT_TRUE(figures["correlation"].is_null());
    EXPECT_EQ(figures["clipped_samples"], 0);
}

} // namespace
} // namespace sorvanta::test
