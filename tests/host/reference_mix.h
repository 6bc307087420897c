// What the effect must produce with given parameters (by default the
// built-in DryOut 100 %, ExVol 80 %, Delay 6 ms), from the model of the mix
// rather than from any code under test, and what a file then holds of it.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/host/sound_files.h"
#include "tests/support/reference_widener.h"

namespace sorvanta::test {

// `stereo` interleaved, in units of full scale, through the independent
// model of the mix with `controls`, the delay line as long as |Delay| ms
// at `sampleRate`.
inline std::vector<double> Widen(const std::vector<double>& stereo, int sampleRate, const testing::Controls& controls)
{
    const std::uint64_t milliseconds = static_cast<std::uint64_t>(controls.delay < 0 ? -static_cast<std::int64_t>(controls.delay)
                                                                                    : controls.delay);
    testing::ReferenceWidener widener(static_cast<std::uint32_t>(static_cast<std::uint64_t>(sampleRate) * milliseconds / 1000));
    std::vector<double> out = stereo;
    for (std::size_t n = 0; n + 1 < out.size(); n += 2) widener.Mix(out[n], out[n + 1], controls);
    return out;
}

inline std::vector<double> WidenAtDefaults(const std::vector<double>& stereo, int sampleRate)
{
    return Widen(stereo, sampleRate, testing::Controls{1.0, 0.8, 6});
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
