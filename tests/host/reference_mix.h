// What the effect must produce at its built-in defaults (DryOut 100 %,
// ExVol 80 %, Delay 6 ms), written out from the definition of the mix
// rather than from any code under test.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sound_files.h"

namespace sorvanta::test {

// `stereo` interleaved, in units of full scale. With m = (r + l) * 0.5 and
// L = rate * 6 / 1000 samples: left = m * DryOut, right =
// (m * DryOut) * (1 - ExVol) + m[n - L] * ExVol, where m[n - L] is 0.0
// for the first L samples. Evaluated left to right in doubles.
inline std::vector<double> WidenAtDefaults(const std::vector<double>& stereo, int sampleRate)
{
    const double dryOut = 1.0;
    const double exVol = 0.8;
    const auto delay = static_cast<std::size_t>(static_cast<std::uint64_t>(sampleRate) * 6 / 1000);
    const std::size_t frames = stereo.size() / 2;
    std::vector<double> mono(frames);
    std::vector<double> out(stereo.size());
    for (std::size_t n = 0; n < frames; ++n) {
        const double m = (stereo[2 * n + 1] + stereo[2 * n]) * 0.5;
        mono[n] = m;
        const double delayed = n >= delay ? mono[n - delay] : 0.0;
        out[2 * n] = m * dryOut;
        out[2 * n + 1] = m * dryOut * (1.0 - exVol) + delayed * exVol;
    }
    return out;
}

// What a file of `format` holds of `values` (units of full scale): whole
// steps, rounded to nearest (ties to even) and saturated, for integer PCM;
// the nearest float for 32-bit float files.
inline std::vector<double> AsStored(const std::vector<double>& values, int format)
{
    std::vector<double> stored(values.size());
    const double fullScale = FullScale(format);
    const bool integer = PcmBits(format) != 0;
    const bool single = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (integer) {
            stored[i] = std::fmin(std::fmax(std::nearbyint(values[i] * fullScale), -fullScale), fullScale - 1.0);
        } else if (single) {
            stored[i] = static_cast<float>(values[i]);
        } else {
            stored[i] = values[i];
        }
    }
    return stored;
}

} // namespace sorvanta::test
