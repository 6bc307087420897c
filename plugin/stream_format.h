// What a stream needs of the host's wave format, and the delay length it
// gives.
#pragma once

#include <cstdint>

#include "dsp/delay_length.h"
#include "include/sorvanta.h"

namespace sorvanta {

struct StreamFormat {
    std::uint32_t samplesPerSecond;
    std::uint16_t channels;
};

// Reads the rate and the channel count; the format tag and sample width play
// no part, since samples always travel as 64-bit floats.
StreamFormat ReadStreamFormat(const struct tWAVEFORMATEX* format) noexcept;

} // namespace sorvanta
