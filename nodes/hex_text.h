// The text form of byte blocks: two hexadecimal digits per byte, high
// nibble first, upper case, no separators.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvanta {

// Writes exactly 2 * `count` characters (no NUL).
void WriteHex(const std::uint8_t* data, std::size_t count, char* out) noexcept;

// A digit gives its value; any other character its code minus 55, modulo
// 16, so both cases of A to F read right and a stray character still gives
// some nibble rather than an error.
std::uint8_t NibbleOf(char c) noexcept;

// Decodes `count` bytes from the first 2 * `count` characters.
void ReadHex(const char* text, std::size_t count, std::uint8_t* out) noexcept;

} // namespace sorvanta
