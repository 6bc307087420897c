// Stereo 32-bit float WAV files for the tests, through libsndfile.
#pragma once

#include <string>
#include <vector>

namespace sorvanta::testing {

struct StereoFloats {
    int sampleRate = 0;
    std::vector<float> interleaved; // left, right, left, right, ...
};

void WriteFloatWav(const std::string& path, const StereoFloats& sound);
// Throws std::runtime_error when the file cannot be read as stereo.
StereoFloats ReadFloatWav(const std::string& path);

} // namespace sorvanta::testing
