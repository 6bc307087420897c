/*
 * Writes and reads interleaved stereo float samples through libsndfile, and turns a failed open, a
 * wrong channel count or a short transfer into a std::runtime_error that starts with the path.
 */
#include "tests/lv2/float_wav.h"

#include <sndfile.h>

#include <stdexcept>

namespace sorvanta::testing {

void WriteFloatWav(const std::string& path, const StereoFloats& sound)
{
    SF_INFO info{};
    info.samplerate = sound.sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // There is no handle after a failed open, so the library is asked for its last general error.
    if (file == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    // libsndfile counts frames here, not single samples: 96000 floats are 48000 frames.
    const auto frames = static_cast<sf_count_t>(sound.interleaved.size() / 2);
    const sf_count_t written = sf_writef_float(file, sound.interleaved.data(), frames);
    sf_close(file);
    if (written != frames) throw std::runtime_error(path + ": short write");
}

StereoFloats ReadFloatWav(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw std::runtime_error(path + ": " + sf_strerror(nullptr));
    StereoFloats sound;
    sound.sampleRate = info.samplerate;
    if (info.channels != 2) {
        // The handle is a raw pointer, so it has to be closed by hand before throwing.
        sf_close(file);
        throw std::runtime_error(path + ": not stereo");
    }
    sound.interleaved.resize(static_cast<std::size_t>(info.frames) * 2);
    const sf_count_t read = sf_readf_float(file, sound.interleaved.data(), info.frames);
    sf_close(file);
    if (read != info.frames) throw std::runtime_error(path + ": short read");
    return sound;
}

} // namespace sorvanta::testing
