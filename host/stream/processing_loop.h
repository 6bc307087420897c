// Streams a whole file through the effect: the plug-in pulls the input
// through the callback, and what each ProcessStream call returns is
// written out. Memory use is a few fixed blocks, whatever the length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/stream/plugin_binding.h"
#include "host/files/sound_file.h"

namespace sorvanta::host {

struct StreamResult {
    std::uint64_t frames = 0;
    // NaN and infinite samples written to an integer file, as 0.
    std::uint64_t nonFiniteSamples = 0;
};

// Sees the samples of a stream in units of full scale, in order; `right`
// is null for a mono stream.
using SampleTap = std::function<void(const double* left, const double* right, std::size_t frames)>;

struct StreamOptions {
    // Each called on a thread of its own, which waits for it, or on the
    // caller's: with stagesOnThreads false, on a short stream, and for the
    // output wherever its blocks are in small pages.
    SampleTap input;   // what the plug-in is fed
    SampleTap output;  // what it returns, before conversion to the file's samples
    // Triangular dither of one step either side before rounding to an
    // integer file's steps. The noise is the same on every run.
    bool dither = false;
    // Reading, writing and each tap on a thread of their own, beside the
    // effect's (the caller's). Where every core already has a stream (a
    // batch of many jobs), more threads only take turns: false runs them
    // all on the caller's thread, one block at a time, to the same bytes.
    // A stream of a few blocks runs so whatever this says.
    bool stagesOnThreads = true;
};

// Runs `reader` through `effect` into `writer` as a stream of
// `streamChannels` channels (a mono file feeds both channels of a stereo
// stream). Calls `onProgress` with the frames written so far after each
// block. Throws HostError.
StreamResult RunEffect(Effect& effect, SoundReader& reader, SoundWriter& writer, int streamChannels,
                       const std::function<void(std::uint64_t)>& onProgress, const StreamOptions& options = {});

} // namespace sorvanta::host
