/*
 * Turns a set of stereo figures into text by walking one static table, whose rows each hold a
 * function that reads their value. FormatFigure() makes the number for all three layouts: the full
 * list, the two-column comparison and the caption. An empty optional from a row means the figure
 * is undefined, and the layouts then leave out the unit or print it only in the label.
 */
#include "host/analysis/figure_table.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace sorvanta::host::analysis {
namespace {

// Returns an optional so that the conditional expressions in the table can pair it with
// std::nullopt.
std::optional<double> Db(double linear) { return LinearToDb(linear); }

constexpr int kLabelWidth = 34;
constexpr int kColumnWidth = 10;

std::string Padded(std::string text, std::size_t width, bool right)
{
    // Text that fills its column still gets one space, so neighbours never run together, though
    // the rest of that line shifts right.
    if (text.size() >= width) return text + " ";
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

std::string LabelWithUnit(const FigureRow& row)
{
    return std::string(row.label) + (*row.unit != '\0' ? std::string(" (") + row.unit + ")" : std::string());
}

} // namespace

const std::vector<FigureRow>& FigureRows()
{
    // Rows print in this order. FigureCaption() finds its rows by key, so a renamed key would
    // silently drop out of the caption. The two counts always have a value and never print as
    // "n/a".
    static const std::vector<FigureRow> rows{
        {"correlation", "phase correlation", "", 3, true, [](const StereoFigures& f) { return f.correlation; }},
        {"worst_window_correlation", "worst 400 ms window", "", 3, true,
         [](const StereoFigures& f) { return f.worstWindowCorrelation; }},
        {"worst_window_start_s", "worst window starts at", "s", 1, false,
         [](const StereoFigures& f) { return f.worstWindowStartSeconds; }},
        {"side_to_mid_db", "side-to-mid ratio", "dB", 1, true, [](const StereoFigures& f) { return f.sideToMidDb; }},
        {"balance_db", "left/right balance", "dB", 2, false, [](const StereoFigures& f) { return f.balanceDb; }},
        {"mono_change_db", "mono fold-down level change", "dB", 2, true,
         [](const StereoFigures& f) { return f.monoChangeDb; }},
        {"sample_peak_dbfs", "sample peak", "dBFS", 2, true,
         [](const StereoFigures& f) { return f.HasFiniteSample() ? Db(f.samplePeak) : std::nullopt; }},
        {"clipped_samples", "clipped samples", "", 0, true,
         [](const StereoFigures& f) { return std::optional<double>(static_cast<double>(f.clippedSamples)); }},
        {"non_finite_samples", "non-finite samples (NaN, inf)", "", 0, false,
         [](const StereoFigures& f) { return std::optional<double>(static_cast<double>(f.nonFiniteSamples)); }},
        {"integrated_lufs", "integrated loudness", "LUFS", 1, true,
         [](const StereoFigures& f) { return f.integratedLufs; }, true},
        {"true_peak_dbtp", "true peak", "dBTP", 2, true,
         [](const StereoFigures& f) { return f.truePeak ? Db(*f.truePeak) : std::nullopt; }, true},
    };
    return rows;
}

std::string FormatFigure(const FigureRow& row, const StereoFigures& figures)
{
    const auto value = row.value(figures);
    if (!value) return "n/a";
    // Handled before snprintf, which would write positive infinity without its sign.
    if (std::isinf(*value)) return *value < 0 ? "-inf" : "+inf";
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", row.decimals, *value);
    // "-0.000" says less than "0.000".
    std::string result = text;
    // At three decimals -0.0004 prints as "-0.000", which holds nothing but these characters and
    // loses its sign; "-0.010" holds a 1 and keeps it.
    if (result.find_first_not_of("-0.") == std::string::npos && result[0] == '-') result.erase(0, 1);
    return result;
}

std::string DescribeFigures(const StereoFigures& figures)
{
    char head[96];
    std::snprintf(head, sizeof head, "%s, %d Hz, %.3f s\n", figures.channels == 1 ? "mono" : "stereo",
                  figures.sampleRate, figures.Seconds());
    std::string text = head;
    for (const auto& row : FigureRows()) {
        text += Padded(std::string(row.label), kLabelWidth, false) + FormatFigure(row, figures);
        // An undefined figure prints as a bare "n/a", while an infinite one keeps its unit, as in
        // "-inf dB".
        if (*row.unit != '\0' && row.value(figures)) text += std::string(" ") + row.unit;
        text += "\n";
    }
    return text;
}

std::string CompareFigures(const StereoFigures& input, const StereoFigures& output)
{
    std::string text = Padded("", kLabelWidth, false) + Padded("input", kColumnWidth, true) +
                       Padded("output", kColumnWidth, true) + "\n";
    for (const auto& row : FigureRows()) {
        // A loudness row needs both sides measured; with only one it is left out altogether, not
        // shown half empty.
        if (!row.inSummary || (row.fromLoudness && !(input.loudnessMeasured && output.loudnessMeasured))) continue;
        // The unit goes into the label here, so that the columns hold numbers alone; the longest
        // such label, with 32 characters, still fits the width of 34.
        text += Padded(LabelWithUnit(row), kLabelWidth, false) + Padded(FormatFigure(row, input), kColumnWidth, true) +
                Padded(FormatFigure(row, output), kColumnWidth, true) + "\n";
    }
    return text;
}

std::string FigureCaption(const StereoFigures& figures)
{
    // Short names: the caption has the width of one goniometer.
    const std::pair<const char*, const char*> shown[] = {
        {"correlation", "correlation"}, {"side_to_mid_db", "side/mid"}, {"mono_change_db", "in mono"}};
    std::string caption;
    // The outer loop runs over the names, so the caption keeps their order whatever the table's,
    // as in "correlation 0.982   side/mid -12.3 dB   in mono -0.10 dB".
    for (const auto& [key, name] : shown) {
        for (const auto& row : FigureRows()) {
            // Compared as a std::string, since == on two char pointers would compare addresses.
            if (key != std::string(row.key)) continue;
            if (!caption.empty()) caption += "   ";
            caption += std::string(name) + " " + FormatFigure(row, figures);
            if (*row.unit != '\0' && row.value(figures)) caption += std::string(" ") + row.unit;
        }
    }
    return caption;
}

} // namespace sorvanta::host::analysis
