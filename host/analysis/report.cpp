/*
 * Builds the JSON text of a report from files already measured. RenderReport makes one object per
 * entry and has FileJson fill in each measured side, whose figures follow the rows of the figure
 * table. Keys appear in the order they are inserted, because the JSON type is the ordered one.
 */
#include "host/analysis/report.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "host/analysis/figure_table.h"

namespace sorvanta::host::analysis {
namespace {

using json = nlohmann::ordered_json;

json FileJson(const MeasuredFile& file)
{
    const StereoFigures& f = file.figures;
    json figures = json::object();
    for (const auto& row : FigureRows()) {
        const auto value = row.value(f);
        // Tested before the cast below, since converting NaN or an infinity to an integer is
        // undefined.
        if (!value || !std::isfinite(*value)) {
            figures[row.key] = nullptr;
        } else if (row.decimals == 0) {
            // Written as 3 rather than 3.0.
            figures[row.key] = static_cast<std::uint64_t>(*value);
        } else {
            figures[row.key] = *value;
        }
    }
    return json{{"path", file.path},     {"format", file.format},
                {"channels", f.channels}, {"sample_rate", f.sampleRate},
                {"frames", f.frames},     {"seconds", f.Seconds()},
                {"figures", figures}};
}

} // namespace

std::string RenderReport(const std::vector<ReportEntry>& entries, const std::string& programVersion)
{
    // An array from the start, so that no entries give [] and not null.
    json files = json::array();
    for (const auto& entry : entries) {
        json file;
        file["input"] = entry.measuredInput ? FileJson(*entry.measuredInput) : json{{"path", entry.input}};
        // An output named but not measured is listed by its path alone; without a name the key is
        // left out.
        if (entry.measuredOutput) {
            file["output"] = FileJson(*entry.measuredOutput);
        } else if (!entry.output.empty()) {
            file["output"] = json{{"path", entry.output}};
        }
        file["warnings"] = entry.warnings;
        file["error"] = entry.error ? json(*entry.error) : json(nullptr);
        files.push_back(std::move(file));
    }
    const json report{{"program", "sorvanta"}, {"version", programVersion}, {"files", files}};
    // Invalid UTF-8 in a file name is replaced rather than thrown over.
    return report.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace sorvanta::host::analysis
