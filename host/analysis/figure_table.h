// The figures by name, unit and precision: the text the host prints and the
// JSON report both read this table, so a figure is added in one place.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/analysis/stereo_figures.h"

namespace sorvanta::host::analysis {

struct FigureRow {
    const char* key;    // in the JSON report
    const char* label;  // in printed text
    const char* unit;   // "" for a plain number
    int decimals;       // 0: a count
    bool inSummary;     // shown in process's before/after summary
    std::optional<double> (*value)(const StereoFigures&);
    // Integrated loudness and true peak: in the summary only where they
    // were measured (StereoFigures::loudnessMeasured).
    bool fromLoudness = false;
};

const std::vector<FigureRow>& FigureRows();

// "0.982", "-inf", "n/a" (undefined) for a row's value.
std::string FormatFigure(const FigureRow& row, const StereoFigures& figures);

// Every figure, one "label  value unit" line each, for `sorvanta analyze`.
std::string DescribeFigures(const StereoFigures& figures);

// The summary rows of input and output in two columns.
std::string CompareFigures(const StereoFigures& input, const StereoFigures& output);

// A one-line digest for a picture's caption.
std::string FigureCaption(const StereoFigures& figures);

} // namespace sorvanta::host::analysis
