// The loudness of one signal of one or two channels, without threads: the
// weighting filter, the weighted energy of every 100 ms step, and the gates
// at the end.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "host/analysis/k_weighting.h"
#include "host/analysis/loudness_gate.h"

namespace sorvanta::host::analysis {

class KWeightedEnergy {
public:
    explicit KWeightedEnergy(int sampleRate);

    // The next `frames` frames: `first` alone (`second` null) or both
    // channels, each weighing 1.
    void Add(const double* first, const double* second, std::size_t frames);

    // Adds to `a` and to `b` what Add would, to the same bits. The filter
    // is a chain of dependent operations whose length, not its width, sets
    // the pace: where the processor has AVX, the four channels share the
    // lanes of one register and the second signal costs nearly nothing.
    static void AddSideBySide(KWeightedEnergy& a, const double* aFirst, const double* aSecond, KWeightedEnergy& b,
                              const double* bFirst, const double* bSecond, std::size_t frames);

    // LUFS; nullopt below the absolute gate, and at a rate too low for the
    // weighting (below 3.4 kHz).
    std::optional<double> Integrated() const;

private:
    // Frames from here to the end of the current step, at most `frames`.
    std::size_t RunInStep(std::size_t frames) const { return std::min(frames, stepFrames_ - inStep_); }
    // Closes the step when `frames` more complete it.
    void Advance(std::size_t frames);

    static void FilterRun(KWeightedEnergy& e, const double* first, const double* second, std::size_t frames);
    static void FilterRunSideBySide(KWeightedEnergy& a, const double* aFirst, const double* aSecond,
                                    KWeightedEnergy& b, const double* bFirst, const double* bSecond,
                                    std::size_t frames);

    int sampleRate_;
    std::array<Biquad, 2> filter_;
    bool weighable_;
    std::size_t stepFrames_;
    // The states of both biquads (transposed direct form II), z1 then z2,
    // each per channel.
    std::array<std::array<double, 2>, 2> shelf_{}, highPass_{};
    // Carried from one run to the next, so that the sums do not depend on
    // how the signal was cut into blocks.
    std::array<double, 2> stepEnergy_{};
    std::size_t inStep_ = 0;
    LoudnessGate gate_;
};

} // namespace sorvanta::host::analysis
