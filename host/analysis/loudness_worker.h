// A libebur128 measurement on a thread of its own. Loudness and, above
// all, true peak cost many times what the effect does, so the meter runs
// them beside the stream, through a BlockWorker.
#pragma once

#include <ebur128.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "host/pipeline/block_worker.h"

namespace sorvanta::host::analysis {

class LoudnessWorker {
public:
    // A state of `channels` (1 or 2) at `sampleRate` measuring `mode`
    // (EBUR128_MODE_*). Throws std::runtime_error when libebur128 refuses
    // them, std::system_error when no thread can be started.
    LoudnessWorker(unsigned channels, unsigned long sampleRate, int mode);

    // Queues `frames` frames: `first` alone, or `first` and `second` for a
    // two-channel state. Waits while every buffer is full.
    void Add(const double* first, const double* second, std::size_t frames);

    // Waits until everything queued has been measured, and returns the
    // state to read results from; the caller adds nothing meanwhile.
    const ebur128_state* Drained() const;

private:
    struct StateCloser {
        void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
    };

    void Measure(const double* first, const double* second, std::size_t frames);

    const unsigned channels_;
    std::unique_ptr<ebur128_state, StateCloser> state_;
    std::vector<double> interleaved_;  // the worker's
    BlockWorker worker_;               // last: its thread uses the rest
};

} // namespace sorvanta::host::analysis
