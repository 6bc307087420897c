// Stereo test signals as separate channel arrays, in units of full scale.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "tests/support/noise.h"

namespace sorvanta::test {

// Both channels must have the same length, as the tests take the frame count from the left one
// alone.
struct StereoSignal {
    std::vector<double> left;
    std::vector<double> right;
};

inline std::vector<double> Sine(std::size_t frames, int sampleRate, double hz, double amplitude)
{
    const double kPi = 3.14159265358979323846;
    std::vector<double> samples(frames);
    // The phase comes from the frame index rather than a running sum, so rounding does not build
    // up. The first sample is 0.
    for (std::size_t i = 0; i < frames; ++i) samples[i] = amplitude * std::sin(2.0 * kPi * hz * i / sampleRate);
    return samples;
}

// Each right sample is `factor` times the left one.
inline StereoSignal Scaled(const std::vector<double>& left, double factor)
{
    StereoSignal signal{left, left};
    for (double& sample : signal.right) sample *= factor;
    return signal;
}

inline StereoSignal Unrelated(std::size_t frames, double amplitude)
{
    // The seeds are fixed and differ between the channels. Calls with equal arguments therefore
    // give equal signals, which tests comparing two measurements rely on.
    StereoSignal signal{testing::Noise(frames, 1), testing::Noise(frames, 2)};
    for (double& s : signal.left) s *= amplitude;
    for (double& s : signal.right) s *= amplitude;
    return signal;
}

// The two must be different objects, since a vector cannot insert a range of its own elements.
inline void Append(StereoSignal& to, const StereoSignal& more)
{
    to.left.insert(to.left.end(), more.left.begin(), more.left.end());
    to.right.insert(to.right.end(), more.right.begin(), more.right.end());
}

} // namespace sorvanta::test
