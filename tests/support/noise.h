// Reproducible test signals.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace sorvanta::testing {

// `count` samples uniformly distributed in [-1, 1), the same for every run
// with the same seed.
inline std::vector<double> Noise(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> amplitude(-1.0, 1.0);
    std::vector<double> samples(count);
    for (double& s : samples) s = amplitude(generator);
    return samples;
}

} // namespace sorvanta::testing
