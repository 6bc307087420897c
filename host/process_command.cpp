/*
 * Runs the effect over one sound file and writes the result to another. RunProcess opens and
 * checks the input, settles the output format and creates the effect before it stages any output,
 * so a refusal in those steps comes before the output is touched. RunEffect then moves the audio
 * from reader to writer, and the result is committed last. Messages go to stderr, and the quiet
 * option silences notes, progress, warnings and summary, but not exceptions.
 */
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/commands.h"
#include "host/host_error.h"
#include "host/output_format.h"
#include "host/plugin_binding.h"
#include "host/presets.h"
#include "host/processing_loop.h"
#include "host/progress_line.h"
#include "host/sample_encoding.h"
#include "host/sound_file.h"
#include "host/staged_output.h"

namespace sorvanta::host {
namespace {

// Shorter files finish before a progress line would be worth reading.
constexpr std::uint64_t kProgressMinimumSeconds = 5;

std::unique_ptr<ProgressLine> MaybeProgressLine(const Options& options, const SoundReader& reader)
{
    // A null result means no progress line, and the caller tests for it. Output sent to a file or
    // pipe gets none.
    if (options.quiet || ::isatty(STDERR_FILENO) == 0) return nullptr;
    const auto frames = reader.Frames();
    const auto rate = static_cast<std::uint64_t>(reader.Format().sampleRate);
    // Without a known frame count there is no total to measure against. At 48000 Hz the line
    // appears from 240000 frames on.
    if (!frames || *frames < kProgressMinimumSeconds * rate) return nullptr;
    return std::make_unique<ProgressLine>("sorvanta: " + reader.Path() + ": ", *frames,
                                          [](const std::string& text) { std::fputs(text.c_str(), stderr); });
}

std::string Summary(const std::string& path, const SoundFormat& format, std::uint64_t frames)
{
    return "sorvanta: wrote " + path + " (" + std::to_string(format.channels) + " ch, " +
           std::to_string(format.sampleRate) + " Hz, " + ContainerName(format.format) + " " +
           DescribeSubtype(format.format) + ", " + std::to_string(frames) + " frames)";
}

// What the user should know about a run that succeeded.
std::vector<std::string> Warnings(const SoundReader& reader, const StagedOutput& staged, const StreamResult& result)
{
    // Neither condition makes the run fail. Both can hold at once, and the list is empty when
    // neither does.
    std::vector<std::string> warnings;
    if (reader.Truncated()) {
        warnings.push_back("sorvanta: " + reader.Path() +
                           ": warning: the input is truncated (its header promises more audio than the file "
                           "holds); processed what is there");
    }
    if (result.nonFiniteSamples > 0) {
        warnings.push_back("sorvanta: " + staged.Name() + ": warning: " + std::to_string(result.nonFiniteSamples) +
                           " non-finite sample" + (result.nonFiniteSamples == 1 ? "" : "s") +
                           " (NaN or infinity) written as 0");
    }
    return warnings;
}

} // namespace

void RunProcess(const Options& options)
{
    if (options.savePresetFile) throw UsageError("--save-preset belongs to the preset command");
    SoundReader reader(options.input);
    const SoundFormat input = reader.Format();
    if (input.channels > 2) {
        throw HostError(reader.Path(),
                        "has " + std::to_string(input.channels) + " channels; only mono and stereo are supported");
    }
    // Only mono input with --stereo changes its channel count, from 1 to 2. Stereo input stays at
    // 2 with or without the option.
    const bool widenMono = input.channels == 1 && options.stereo;
    const int streamChannels = widenMono ? 2 : input.channels;
    // Takes the channel count of the stream, not of the input, so that the output format is chosen
    // for what RunEffect is told to process.
    const SoundFormat output = ChooseOutputFormat(input, streamChannels, options.output, options.encoding);

    // Declared before the effect made from it, so that it is destroyed after it.
    const Plugin plugin(PluginPath(options.pluginPath));
    const auto effect = CreateEffect(plugin, options, [&](const std::string& note) {
        if (!options.quiet) std::fprintf(stderr, "sorvanta: %s\n", note.c_str());
    });

    if (input.channels == 1 && !options.stereo && !options.quiet) {
        std::fprintf(stderr, "sorvanta: %s: mono input passes through unchanged; add --stereo to widen it\n",
                     reader.Path().c_str());
    }

    // Declared in this order so that an error closes the writer before the
    // staged file is removed.
    StagedOutput staged(options.output);
    SoundWriter writer(staged.Descriptor(), staged.Name(), output);
    const auto progress = MaybeProgressLine(options, reader);
    // The callback runs without a progress line too, so it has to test the pointer.
    const StreamResult result = RunEffect(*effect, reader, writer, streamChannels, [&](std::uint64_t done) {
        if (progress) progress->Update(done);
    });
    // Takes the progress line off the terminal before warnings and summary go to the same stream.
    if (progress) progress->Clear();
    // Closed explicitly ahead of Commit, not left to the destructor, so that the staged file is
    // finished when it is committed and an exception here skips the commit.
    writer.Close();
    staged.Commit();

    // The output is already committed here, so quiet drops only the messages.
    if (options.quiet) return;
    for (const std::string& warning : Warnings(reader, staged, result)) std::fprintf(stderr, "%s\n", warning.c_str());
    std::fprintf(stderr, "%s\n", Summary(staged.Name(), output, result.frames).c_str());
}

} // namespace sorvanta::host
