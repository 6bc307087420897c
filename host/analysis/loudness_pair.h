// The loudness of two signals that one thread feeds in step, such as what
// enters an effect and what leaves it, filtered side by side
// (KWeightedEnergy::AddSideBySide). What one side is given ahead of the
// other waits, copied, until the other catches up; a side left far behind
// costs only the speed-up, never a figure.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "host/analysis/k_weighted_energy.h"

namespace sorvanta::host::analysis {

class LoudnessPair {
public:
    explicit LoudnessPair(int sampleRate);

    // The next `frames` frames of side 0 or 1, as KWeightedEnergy::Add
    // takes them.
    void Add(unsigned side, const double* first, const double* second, std::size_t frames);

    // Of side 0 or 1, after measuring what waits.
    std::optional<double> Integrated(unsigned side);

private:
    void MeasureWaiting();
    void Wait(unsigned side, const double* first, const double* second, std::size_t frames);

    std::array<KWeightedEnergy, 2> sides_;
    // Frames of one side that the other has not reached, both channels (a
    // missing second one as the zeros it is measured as).
    std::vector<double> waitingFirst_, waitingSecond_;
    std::size_t waitingStart_ = 0, waitingEnd_ = 0;
    unsigned waitingSide_ = 0;
};

} // namespace sorvanta::host::analysis
