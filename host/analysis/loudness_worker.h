// Integrated loudness on a thread of its own: the stream hands it copies of
// the signal through a BlockWorker, and the weighting filter, which cannot
// be split (each sample depends on the ones before), runs there for both
// channels at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/pipeline/block_worker.h"
#include "host/analysis/k_weighting.h"
#include "host/analysis/loudness_gate.h"

namespace sorvanta::host::analysis {

class LoudnessWorker {
public:
    // A measurement of `channels` (1 or 2) at `sampleRate`, on a thread of
    // its own or (without `onThread`) in line on the caller's. Throws
    // std::system_error when no thread can be started.
    LoudnessWorker(unsigned channels, int sampleRate, bool onThread = true);

    // Queues `frames` frames: `first` alone, or `first` and `second` for a
    // two-channel measurement (`second` null: the same as `first`). Waits
    // while every buffer is full.
    void Add(const double* first, const double* second, std::size_t frames);

    // Waits until everything queued has been measured; the caller adds
    // nothing meanwhile. LUFS; nullopt below the absolute gate, and at a
    // rate too low for the weighting (below 3.4 kHz).
    std::optional<double> Integrated() const;

private:
    void Measure(const double* first, const double* second, std::size_t frames);
    // Filters `frames` frames within one step, adding to `energy`.
    void FilterRun(const double* first, const double* second, std::size_t frames, std::array<double, 2>& energy);

    const unsigned channels_;
    const std::array<Biquad, 2> filter_;
    const bool weighable_;
    const std::size_t stepFrames_;
    // The worker's: the states of both biquads (transposed direct form
    // II, z1 then z2), each per channel.
    std::array<std::array<double, 2>, 2> shelf_{}, highPass_{};
    std::array<double, 2> stepEnergy_{};
    std::size_t inStep_ = 0;
    LoudnessGate gate_;
    BlockWorker worker_;  // last: its thread uses the rest
};

} // namespace sorvanta::host::analysis
