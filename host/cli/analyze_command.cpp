/*
 * Measures one sound file, prints its figures on standard output and, on request, writes them as a
 * JSON report and draws a picture. Names are checked first, then the outputs are set up, the file
 * is measured once, and all results come from that measurement. The requested files are committed
 * together at the very end.
 */
#include <cstdio>
#include <optional>
#include <vector>

#include "host/analysis/figure_table.h"
#include "host/analysis/report.h"
#include "host/cli/command_support.h"
#include "host/cli/commands.h"
#include "host/files/distinct_files.h"
#include "host/stream/signal_measurement.h"
#include "host/files/sound_file.h"
#include "host/files/whole_file_output.h"
#include "sorvanta_identity.h"

namespace sorvanta::host {

void RunAnalyze(const Options& options)
{
    // The figures line is printed on standard output: a report or picture
    // there would be appended to it.
    std::vector<RunFile> outputs{{"the figures", "-"}};
    if (options.reportPath) outputs.push_back({"--report", *options.reportPath});
    if (options.plotPath) outputs.push_back({"--plot", *options.plotPath});
    RequireDistinctFiles({{"FILE", options.input}}, outputs);

    // Set up before the reader, so an exception here ends the command before any measuring.
    std::optional<WholeFileOutput> report, plot;
    if (options.reportPath) report.emplace(*options.reportPath);
    if (options.plotPath) plot.emplace(*options.plotPath);

    SoundReader reader(options.input);
    const auto progress = MaybeProgressLine(options.quiet, reader);
    const auto measurement = MeasureFile(reader, options.plotPath.has_value(), true, [&](std::uint64_t done) {
        if (progress) progress->Update(done);
    });
    // Cleared before the warning and the figures are printed, so that neither lands on the
    // progress line.
    if (progress) progress->Clear();
    if (reader.Truncated() && !options.quiet) std::fprintf(stderr, "%s\n", TruncationWarning(reader).c_str());

    const auto measured = Measured(options.input, reader.Format().format, *measurement);
    std::printf("%s: %s, %s", options.input.c_str(), measured.format.c_str(),
                analysis::DescribeFigures(measured.figures).c_str());
    if (plot) plot->Write(RenderPicture({{BaseName(options.input), measurement.get()}}));
    if (report) {
        analysis::ReportEntry entry;
        entry.input = options.input;
        entry.measuredInput = measured;
        report->Write(analysis::RenderReport({entry}, SORVANTA_VERSION));
    }
    // Both files are fully written by now, so an exception while rendering either leaves both
    // uncommitted. A null pointer stands for an output that was not requested.
    CommitTogether({plot ? &plot->Staged() : nullptr, report ? &report->Staged() : nullptr});
}

} // namespace sorvanta::host
