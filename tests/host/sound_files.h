// Small sound files for the tests, written and read through libsndfile's
// integer interface for PCM (so that they do not share the host's path
// through doubles), in a scratch directory that is removed afterwards
// (support/scratch_space.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scratch_space.h"

namespace sorvanta::test {

using sorvanta::testing::ReadFile;
using sorvanta::testing::ScratchDirectory;
using sorvanta::testing::WriteFile;

struct Sound {
    int format = 0;  // SF_FORMAT_* container | subtype
    int channels = 0;
    int sampleRate = 0;
    // Interleaved. Integer PCM holds whole steps (-2^(bits-1) ..
    // 2^(bits-1) - 1); float files hold their values.
    std::vector<double> samples;

    std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Bits per sample of an integer PCM format; 0 for any other.
int PcmBits(int format);
// 2^(bits-1) for integer PCM, 1.0 otherwise: steps per unit of full scale.
double FullScale(int format);

void WriteSound(const std::string& path, const Sound& sound);

// Text tags: libsndfile's SF_STR_* kind and the text.
using SoundTags = std::map<int, std::string>;
// WriteSound() with tags, set before the samples as libsndfile wants.
void WriteSound(const std::string& path, const Sound& sound, const SoundTags& tags);
SoundTags ReadTags(const std::string& path);
Sound ReadSound(const std::string& path);

// Reproducible noise: `count` whole steps spanning the full range of
// `format` (with its extremes), or values in [-1, 1) for float formats.
std::vector<double> Noise(int format, std::size_t count, std::uint32_t seed);

} // namespace sorvanta::test
