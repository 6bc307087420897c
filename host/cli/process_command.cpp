/*
 * Runs the effect over one file or over a batch, measuring both sides where asked. The names are
 * checked first, then the plug-in is loaded, and ProcessFile takes each input through the effect
 * into a staged output. ProcessFile returns its messages, figures and staged files instead of
 * printing or committing them. A single run then puts its outputs in place together, while a batch
 * commits each file within its own job and uses one mutex for printing and for the report entries.
 */
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/analysis/figure_table.h"
#include "host/analysis/report.h"
#include "host/analysis/warnings.h"
#include "host/cli/batch_runner.h"
#include "host/cli/command_support.h"
#include "host/cli/commands.h"
#include "host/cli/mono_check.h"
#include "host/host_error.h"
#include "host/message_text.h"
#include "host/files/distinct_files.h"
#include "host/files/output_format.h"
#include "host/stream/plugin_binding.h"
#include "host/presets/presets.h"
#include "host/stream/processing_loop.h"
#include "host/files/sample_encoding.h"
#include "host/stream/signal_measurement.h"
#include "host/files/sound_file.h"
#include "host/files/staged_output.h"
#include "host/files/whole_file_output.h"
#include "sorvanta_identity.h"

namespace sorvanta::host {
namespace {

std::string WroteLine(const std::string& path, const SoundFormat& format, std::uint64_t frames)
{
    return "sorvanta: wrote " + ShownName(path) + " (" + std::to_string(format.channels) + " ch, " +
           std::to_string(format.sampleRate) + " Hz, " + DescribeFormat(format.format) + ", " +
           std::to_string(frames) + " frames)";
}

// What ProcessFile hands back for the caller to print, report and commit. Messages are kept here
// so that a batch can print those of one file together, whatever other jobs are doing. The summary
// and the digest stay empty unless figures were measured.
struct ProcessedFile {
    analysis::ReportEntry entry;
    // Lines for standard error, in this order.
    std::vector<std::string> notices;
    // Has no line end: a single run puts the summary after it, a batch the digest.
    std::string wrote;
    std::string summary;  // the before/after table
    std::vector<std::string> warnings;
    std::string digest;                 // the same in one line, for a batch
    // Null unless figures were measured. They outlive the run because the picture is drawn from
    // them afterwards.
    std::unique_ptr<SignalMeasurement> input, output;
    // OUT, complete but not yet in its place.
    std::unique_ptr<StagedOutput> staged;
    std::unique_ptr<MonoCheck> monoCheck;  // staged; committed by the caller
};

// Dither only helps where bits are lost.
bool LosesBits(const SoundFormat& input, const SoundFormat& output)
{
    // Both sizes must be known and OUT must have an integer full scale. Going from 24 bits to 16
    // counts as a loss; 16 to 24, or 16 to 16, does not.
    const auto in = SampleBits(input.format);
    const auto out = SampleBits(output.format);
    return in && out && IntegerFullScale(output.format) && *out < *in;
}

// The one-line form for a batch: for two chosen figures, the label, the value before, an arrow,
// the value after and the unit. They appear in the order of the figure table, whatever the order
// of the keys tested here.
std::string Digest(const analysis::StereoFigures& in, const analysis::StereoFigures& out)
{
    std::string digest;
    for (const auto& row : analysis::FigureRows()) {
        const std::string key = row.key;
        if (key != "correlation" && key != "side_to_mid_db") continue;
        if (!digest.empty()) digest += ", ";
        // A figure with an empty unit ends at its number, without a trailing space.
        digest += std::string(row.label) + " " + analysis::FormatFigure(row, in) + " -> " +
                  analysis::FormatFigure(row, out) + (*row.unit != '\0' ? std::string(" ") + row.unit : "");
    }
    return digest;
}

// What to measure of both sides of the effect: the figures but loudness
// and true peak, and the picture, cost little; those two cost several
// times the rest of the run, so only --loudness and --report ask for them.
struct Measuring {
    bool figures = false;
    bool loudness = false;
    bool picture = false;
};

// Under --quiet with neither report nor picture nothing is measured, even with --loudness. A
// report turns on figures and loudness whether or not the run is quiet. A picture turns on the
// figures too, since ProcessFile creates the measurements that hold it only when figures are
// wanted.
Measuring MeasuringFor(const Options& options, bool picture)
{
    const bool reported = options.reportPath.has_value();
    const bool shown = !options.quiet || reported;
    return {shown || picture, (options.loudness && !options.quiet) || reported, picture};
}

// Widens one file, measuring it as `measuring` says, into OUT staged in
// the result (the caller puts it in place), with its threads sized as
// `threads` says. Throws HostError.
ProcessedFile ProcessFile(const Options& options, const Plugin& plugin, const std::string& inputPath,
                          const std::string& outputPath, bool showProgress, const Measuring& measuring,
                          const std::optional<std::string>& monoCheckPath = std::nullopt,
                          const JobThreads& threads = {})
{
    ProcessedFile result;
    result.entry.input = inputPath;
    result.entry.output = outputPath;

    SoundReader reader(inputPath);
    RequireMonoOrStereo(reader);
    const SoundFormat input = reader.Format();
    const bool widenMono = input.channels == 1 && options.stereo;
    // The channels that leave the effect: 2 for stereo or for mono with --stereo, 1 for mono
    // without it. OUT and its measurement use this count, while IN is measured with its own.
    const int streamChannels = widenMono ? 2 : input.channels;
    const SoundFormat output =
        FitLength(ChooseOutputFormat(input, streamChannels, outputPath, options.encoding,
                                     {options.type, options.compression}),
                  reader.Frames(), outputPath);
    // The effect belongs to this call and is created for this file's sample rate, so files of
    // different rates can share a batch. Notes about the settings come ahead of the other notices.
    const auto effect = CreateEffect(
        plugin, options, [&](const std::string& note) { result.notices.push_back("sorvanta: " + note); }, nullptr,
        static_cast<std::uint32_t>(input.sampleRate));

    if (input.channels == 1 && !options.stereo) {
        result.notices.push_back("sorvanta: " + ShownName(reader.Path()) +
                                 ": mono input passes through unchanged; add --stereo to widen it");
    }
    if (input.channels == 2 && options.stereo) {
        result.notices.push_back("sorvanta: " + ShownName(reader.Path()) +
                                 ": --stereo does nothing here: IN is already stereo");
    }
    StreamOptions stream;
    stream.stagesOnThreads = threads.stagesOnThreads;
    // From here on stream.dither means asked for and useful, so the notice below can tell a
    // request that was dropped from one that was not made.
    stream.dither = options.dither && LosesBits(input, output);
    if (options.dither && !stream.dither) {
        result.notices.push_back("sorvanta: " + ShownName(outputPath) + ": --dither does nothing here: OUT keeps IN's bits");
    }
    if (measuring.figures) {
        result.input = std::make_unique<SignalMeasurement>(input.channels, input.sampleRate, input.format,
                                                           measuring.picture, measuring.loudness,
                                                           threads.measuring);
        result.output = std::make_unique<SignalMeasurement>(streamChannels, output.sampleRate, output.format,
                                                            measuring.picture, measuring.loudness,
                                                            threads.measuring);
        // Without stages on threads both taps run in line on this thread,
        // a block of input just ahead of its output: the two sides'
        // loudness then shares one pass of the filter.
        if (!threads.stagesOnThreads) SignalMeasurement::MeasureLoudnessSideBySide(*result.input, *result.output);
        stream.input = result.input->Tap();
        stream.output = result.output->Tap();
    }
    if (monoCheckPath) {
        // The fold-down gets a format for its own name, with one channel and the requested
        // encoding; the type and compression given for OUT are not passed on.
        result.monoCheck = std::make_unique<MonoCheck>(
            *monoCheckPath, ChooseOutputFormat(input, 1, *monoCheckPath, options.encoding));
        // There is one output tap, so the measuring one is moved into a new function that calls
        // both. The closure is complete before it is assigned to the slot it took the old tap
        // from. Without figures the old tap is empty, hence the test before calling it. The raw
        // pointer stays valid because the result owns the MonoCheck throughout the run.
        stream.output = [measure = std::move(stream.output), mono = result.monoCheck.get()](
                            const double* left, const double* right, std::size_t frames) {
            if (measure) measure(left, right, frames);
            mono->Add(left, right, frames);
        };
    }

    // The writer, declared after it, lets go of the file before an error
    // removes the staged file with the result.
    result.staged = std::make_unique<StagedOutput>(outputPath);
    StagedOutput& staged = *result.staged;
    SoundWriter writer(staged.Descriptor(), staged.WritingName(), output);
    writer.SetTags(reader.Tags());
    // Some inputs do not state their length; the writer is then told nothing about it.
    if (reader.Frames()) writer.ExpectFrames(*reader.Frames());
    const auto progress = showProgress ? MaybeProgressLine(options.quiet, reader) : nullptr;
    const StreamResult streamed = RunEffect(
        *effect, reader, writer, streamChannels,
        [&](std::uint64_t done) {
            if (progress) progress->Update(done);
        },
        stream);
    // Cleared before the caller prints anything, so that no message lands on the progress line.
    if (progress) progress->Clear();
    // Closed before the result goes back, because the caller may commit the staged file straight
    // away.
    writer.Close();
    // The format the writer reports, not the one asked of it, goes into the line about OUT and
    // into the report.
    const int written = writer.WrittenFormat();

    result.wrote = WroteLine(staged.Name(), {written, output.channels, output.sampleRate}, streamed.frames);
    if (reader.Truncated()) result.warnings.push_back(TruncationWarning(reader));
    if (streamed.nonFiniteSamples > 0) {
        result.warnings.push_back("sorvanta: " + ShownName(staged.Name()) + ": warning: " +
                                  std::to_string(streamed.nonFiniteSamples) + " non-finite sample" +
                                  (streamed.nonFiniteSamples == 1 ? "" : "s") + " (NaN or infinity) written as 0");
    }
    if (measuring.figures) {
        const auto in = result.input->Figures();
        const auto out = result.output->Figures();
        for (const auto& warning : analysis::Warnings(in, out, IntegerFullScale(output.format).has_value())) {
            // Standard error names the file a warning is about, IN or OUT. The report entry takes
            // the bare text, as it holds both names already.
            const std::string& subject =
                warning.about == analysis::Warning::About::Input ? reader.Path() : staged.Name();
            result.warnings.push_back("sorvanta: " + ShownName(subject) + ": warning: " + warning.text);
            result.entry.warnings.push_back(warning.text);
        }
        result.summary = analysis::CompareFigures(in, out);
        result.digest = Digest(in, out);
        result.entry.measuredInput = Measured(inputPath, input.format, *result.input);
        result.entry.measuredOutput = Measured(outputPath, written, *result.output);
    }
    return result;
}

// Messages go to standard error, which leaves standard output free for sound when OUT is "-".
void Print(const std::string& text) { std::fputs(text.c_str(), stderr); }

void PrintLines(const std::vector<std::string>& lines)
{
    for (const auto& line : lines) Print(line + "\n");
}

// The files every run reads besides its sound files.
std::vector<RunFile> SettingsInputs(const Options& options, const std::string& pluginPath)
{
    std::vector<RunFile> inputs{{"the plug-in", pluginPath}};
    if (options.presetFile) inputs.push_back({"--preset", *options.presetFile});
    return inputs;
}

// The files besides OUT that a run writes, each staged before the work.
std::vector<RunFile> ExtraOutputs(const Options& options)
{
    std::vector<RunFile> outputs;
    if (options.reportPath) outputs.push_back({"--report", *options.reportPath});
    if (options.plotPath) outputs.push_back({"--plot", *options.plotPath});
    if (options.monoCheckPath) outputs.push_back({"--mono-check", *options.monoCheckPath});
    return outputs;
}

int RunSingle(const Options& options)
{
    const std::string pluginPath = PluginPath(options.pluginPath);
    // IN and OUT must stay first in their lists: the exemption below recognises them by index 0.
    std::vector<RunFile> inputs{{"IN", options.input}};
    std::vector<RunFile> outputs{{"OUT", options.output}};
    for (auto& input : SettingsInputs(options, pluginPath)) inputs.push_back(std::move(input));
    for (auto& output : ExtraOutputs(options)) outputs.push_back(std::move(output));
    // OUT may be IN itself: it is put in place only once complete.
    RequireDistinctFiles(inputs, outputs,
                         [](std::size_t output, std::size_t input) { return output == 0 && input == 0; });

    // Loaded only after the names have been checked, and kept for the whole function, so it
    // outlives the effect that ProcessFile creates from it.
    const Plugin plugin(pluginPath);
    // Staged first, so that a report or picture that cannot be written
    // stops the run before the work.
    std::optional<WholeFileOutput> report, plot;
    if (options.reportPath) report.emplace(*options.reportPath);
    if (options.plotPath) plot.emplace(*options.plotPath);

    ProcessedFile file = ProcessFile(options, plugin, options.input, options.output, true,
                                     MeasuringFor(options, options.plotPath.has_value()), options.monoCheckPath);
    // Every output is written in full before any takes its place, so that
    // a picture or report that fails leaves an existing OUT as it was.
    if (plot) {
        // Both measurements exist here: a plot path makes MeasuringFor turn the figures on, even
        // under --quiet.
        plot->Write(RenderPicture({{"input: " + BaseName(options.input), file.input.get()},
                                   {"output: " + BaseName(options.output), file.output.get()}}));
    }
    if (report) report->Write(analysis::RenderReport({file.entry}, SORVANTA_VERSION));
    // The mono file has to be closed before the commit below, or its last samples might not be in
    // it.
    if (file.monoCheck) file.monoCheck->Finish();
    // An output that was not asked for is passed as null.
    CommitTogether({file.staged.get(), file.monoCheck ? &file.monoCheck->Staged() : nullptr,
                    plot ? &plot->Staged() : nullptr, report ? &report->Staged() : nullptr});

    // Printed after the commit, so a run that fails to put its files in place does not claim to
    // have written them.
    if (!options.quiet) {
        PrintLines(file.notices);
        Print(file.wrote + "\n" + file.summary);
        PrintLines(file.warnings);
    }
    return 0;
}

int RunBatch(const Options& options)
{
    const std::string& directory = *options.outputDirectory;
    std::vector<std::string> outputs;
    // outputs[i] belongs to inputs[i], and entries[i] further down to both; the shared index is
    // what ties a job to its names.
    for (const auto& input : options.inputs) outputs.push_back(BatchOutputPath(input, directory, options.suffix));
    CheckBatchTargets(options.inputs, outputs);
    const std::string pluginPath = PluginPath(options.pluginPath);
    {
        std::vector<RunFile> inputs, written;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            inputs.push_back({"IN", options.inputs[i]});
            written.push_back({"OUT", outputs[i]});
        }
        for (auto& input : SettingsInputs(options, pluginPath)) inputs.push_back(std::move(input));
        for (auto& output : ExtraOutputs(options)) written.push_back(std::move(output));
        // No exemption is passed here, whereas a single run lets OUT be IN itself.
        RequireDistinctFiles(inputs, written);
    }

    std::error_code error;
    // A directory that already exists is not an error. It is created only after the checks above,
    // so a refused command line leaves no new directory behind.
    std::filesystem::create_directories(directory, error);
    if (error) throw HostError(directory, "cannot create: " + error.message());
    const Plugin plugin(pluginPath);
    std::optional<WholeFileOutput> report;
    if (options.reportPath) report.emplace(*options.reportPath);

    // Sized in advance so that each job fills its own slot and the report keeps the order of the
    // inputs, whichever job ends first.
    std::vector<analysis::ReportEntry> entries(options.inputs.size());
    std::mutex printing;
    // Zero jobs stands for no choice and takes the default count.
    const unsigned jobs = options.jobs > 0 ? options.jobs : DefaultJobCount();
    const Measuring measuring = MeasuringFor(options, false);
    // Threads are shared out by the files that can really run at once: 8 jobs for 3 files count as
    // 3.
    const auto jobsInFlight = std::min<std::size_t>(jobs, options.inputs.size());
    const JobThreads threads = BatchJobThreads(jobsInFlight, measuring.figures);
    const auto failures = RunJobs(
        options.inputs.size(), jobs,
        [&](std::size_t i) {
            ProcessedFile file =
                ProcessFile(options, plugin, options.inputs[i], outputs[i], false, measuring, std::nullopt, threads);
            // Each file is committed on its own, so those already done stay in place when another
            // fails. This happens before the lock is taken, so that jobs do not wait for one
            // another's commits.
            file.staged->Commit();
            file.staged.reset();
            // Held over all the lines of one file, so that lines of different files do not mix.
            const std::lock_guard<std::mutex> lock(printing);
            if (!options.quiet) {
                PrintLines(file.notices);
                Print(file.wrote + (file.digest.empty() ? "" : "; " + file.digest) + "\n");
                PrintLines(file.warnings);
            }
            entries[i] = std::move(file.entry);
        },
        [&](std::size_t i, const std::string& message) {
            // An exception takes ProcessFile's result with it, so the entry is filled in again
            // from the names and the message. The line is printed under --quiet too.
            const std::lock_guard<std::mutex> lock(printing);
            Print("sorvanta: " + message + "\n");
            entries[i].input = options.inputs[i];
            entries[i].output = outputs[i];
            entries[i].error = message;
        });

    std::size_t failed = 0;
    // With one failure among three inputs the closing line reads "3 files: 2 written to" the
    // directory, "1 failed".
    for (const auto& failure : failures) failed += failure ? 1 : 0;
    const std::size_t total = options.inputs.size();
    // Under --quiet each failure has had its line; the exit status sums them up.
    if (!options.quiet) {
        Print("sorvanta: " + std::to_string(total) + (total == 1 ? " file: " : " files: ") +
              std::to_string(total - failed) + " written to " + ShownName(directory) + ", " + std::to_string(failed) +
              " failed\n");
    }
    // The report is completed even when files failed, and their entries carry the error.
    if (report) report->Finish(analysis::RenderReport(entries, SORVANTA_VERSION));
    return failed > 0 ? 1 : 0;
}

} // namespace

// The output directory decides between the two ways to run, not the number of inputs: one input
// with a directory is still a batch.
int RunProcess(const Options& options)
{
    if (options.savePresetFile) throw UsageError("--save-preset belongs to the preset command");
    return options.outputDirectory ? RunBatch(options) : RunSingle(options);
}

} // namespace sorvanta::host
