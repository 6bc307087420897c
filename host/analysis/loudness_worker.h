// Integrated loudness on a thread of its own: the stream hands it copies of
// the signal through a BlockWorker, and the weighting filter, which cannot
// be split (each sample depends on the ones before), runs there for both
// channels at once.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "host/pipeline/block_worker.h"
#include "host/analysis/k_weighted_energy.h"
#include "host/analysis/loudness_pair.h"

namespace sorvanta::host::analysis {

class LoudnessWorker {
public:
    // A measurement of `channels` (1 or 2) at `sampleRate`, on a thread of
    // its own or (without `onThread`) in line on the caller's. Throws
    // std::system_error when no thread can be started.
    LoudnessWorker(unsigned channels, int sampleRate, bool onThread = true);

    // From now on, filters `a` and `b` side by side (LoudnessPair): for two
    // measurements in line that one thread feeds in step. Each keeps its
    // own figure, to the same bits. Nothing may have been added to either
    // yet. False, and nothing changes, where either has a thread of its
    // own or their rates differ.
    static bool MeasureSideBySide(LoudnessWorker& a, LoudnessWorker& b);

    // Queues `frames` frames: `first` alone, or `first` and `second` for a
    // two-channel measurement (`second` null: the same as `first`). Waits
    // while every buffer is full.
    void Add(const double* first, const double* second, std::size_t frames);

    // Waits until everything queued has been measured; the caller adds
    // nothing meanwhile. LUFS; nullopt below the absolute gate, and at a
    // rate too low for the weighting (below 3.4 kHz).
    std::optional<double> Integrated() const;

private:
    const unsigned channels_;
    const int sampleRate_;
    const bool onThread_;
    KWeightedEnergy energy_;  // the worker's, unless side by side
    // Shared with the other measurement when side by side; then side_ is
    // this one's (0 or 1).
    std::shared_ptr<LoudnessPair> pair_;
    unsigned side_ = 0;
    BlockWorker worker_;  // last: its thread uses the rest
};

} // namespace sorvanta::host::analysis
