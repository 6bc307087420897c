/*
 * Writes and reads whole sound files through libsndfile and generates noise to fill them.
 * PcmBits() picks the route: integer PCM travels as whole steps through the int interface, other
 * formats as doubles. Writing shifts the steps up to the top of an int and reading shifts them
 * back down, so the two must stay mirror images. A file that cannot be opened throws with its
 * path.
 */
#include "tests/host/sound_files.h"

#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace sorvanta::test {

int PcmBits(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32: return 32;
    // Callers use 0 as false to choose the floating-point route.
    default: return 0;
    }
}

double FullScale(int format)
{
    const int bits = PcmBits(format);
    // 16 bits give 32768. Without the test for 0, other formats would get 2^-1, or 0.5.
    return bits == 0 ? 1.0 : std::ldexp(1.0, bits - 1);
}

void WriteSound(const std::string& path, const Sound& sound) { WriteSound(path, sound, {}); }

void WriteSound(const std::string& path, const Sound& sound, const SoundTags& tags)
{
    SF_INFO info{};
    info.format = sound.format;
    info.channels = sound.channels;
    info.samplerate = sound.sampleRate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    for (const auto& [kind, text] : tags) sf_set_string(file, kind, text.c_str());
    const auto frames = static_cast<sf_count_t>(sound.Frames());
    if (const int bits = PcmBits(sound.format)) {
        // libsndfile's int interface is left-justified: a step is 2^(32-bits).
        std::vector<int> justified(sound.samples.size());
        for (std::size_t i = 0; i < justified.size(); ++i) {
            // The shift is done unsigned so that negative steps move as plain bits: at 16 bits, -1
            // becomes 0xFFFF0000, which is -65536. Fractions are cut off first, and the sample
            // must fit 32 bits.
            justified[i] = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int32_t>(sound.samples[i]))
                                            << (32 - bits));
        }
        sf_writef_int(file, justified.data(), frames);
    } else {
        sf_writef_double(file, sound.samples.data(), frames);
    }
    sf_close(file);
}

SoundTags ReadTags(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    SoundTags tags;
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind) {
        // Kinds without text stay out of the map. The text is copied into a std::string before the
        // file that owns it is closed.
        if (const char* text = sf_get_string(file, kind)) tags[kind] = text;
    }
    sf_close(file);
    return tags;
}

Sound ReadSound(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    Sound sound;
    sound.format = info.format;
    sound.channels = info.channels;
    sound.sampleRate = info.samplerate;
    const auto count = static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels);
    sound.samples.resize(count);
    if (const int bits = PcmBits(info.format)) {
        std::vector<int> justified(count);
        sf_readf_int(file, justified.data(), info.frames);
        // The right shift keeps the sign, so -65536 at 16 bits comes back as -1.
        for (std::size_t i = 0; i < count; ++i) sound.samples[i] = static_cast<double>(justified[i] >> (32 - bits));
    } else {
        sf_readf_double(file, sound.samples.data(), info.frames);
    }
    sf_close(file);
    return sound;
}

std::vector<double> Noise(int format, std::size_t count, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::vector<double> samples(count);
    if (const int bits = PcmBits(format)) {
        // Needs 64 bits: for 32-bit PCM this is 2^31, one more than an int holds.
        const auto top = static_cast<std::int64_t>(1) << (bits - 1);
        std::uniform_int_distribution<std::int64_t> step(-top, top - 1);
        for (auto& sample : samples) sample = static_cast<double>(step(generator));
        if (count >= 2) {
            // The extremes replace the first two draws, 32767 and -32768 at 16 bits, because
            // random steps alone might never reach them.
            samples[0] = static_cast<double>(top - 1);
            samples[1] = static_cast<double>(-top);
        }
    } else {
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        for (auto& sample : samples) sample = value(generator);
        // What a float file holds of them.
        if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
            for (auto& sample : samples) sample = static_cast<float>(sample);
        }
    }
    return samples;
}

} // namespace sorvanta::test
