// Integrated loudness gated exactly as ITU-R BS.1770 / EBU R 128 define
// it, from the weighted energy of every 100 ms step: a 400 ms block is four
// consecutive steps, so the blocks overlap by 75 %. One number per step is
// kept (80 bytes a second of signal) and the gates are applied at the end,
// where a histogram of block loudness would round each block to its bin.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace sorvanta::host::analysis {

class LoudnessGate {
public:
    // `stepFrames`: frames in 100 ms.
    explicit LoudnessGate(std::size_t stepFrames) : stepFrames_(stepFrames) {}

    // The channel-weighted sum of squares of the next complete step.
    void AddStep(double energy) { steps_.push_back(energy); }

    // LUFS; nullopt when no block lies above the absolute gate (-70 LUFS)
    // or the signal is shorter than one block.
    std::optional<double> Integrated() const;

private:
    std::size_t stepFrames_;
    std::vector<double> steps_;
};

} // namespace sorvanta::host::analysis
