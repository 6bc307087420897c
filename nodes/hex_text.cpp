#include "nodes/hex_text.h"

namespace sorvanta {

void WriteHex(const std::uint8_t* data, std::size_t count, char* out) noexcept
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t k = 0; k < count; ++k) {
        out[2 * k] = kDigits[data[k] >> 4];
        out[2 * k + 1] = kDigits[data[k] & 0x0F];
    }
}

std::uint8_t NibbleOf(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    // Modulo 16 of the 8-bit code; 256 is a multiple of 16, so the char's
    // signedness cannot change the result.
    return static_cast<std::uint8_t>((static_cast<unsigned char>(c) - 55) & 0x0F);
}

void ReadHex(const char* text, std::size_t count, std::uint8_t* out) noexcept
{
    for (std::size_t k = 0; k < count; ++k) {
        out[k] = static_cast<std::uint8_t>(NibbleOf(text[2 * k]) << 4 | NibbleOf(text[2 * k + 1]));
    }
}

} // namespace sorvanta
