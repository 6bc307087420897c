// The text of a profile (INI) file as the native build's profile functions
// read and change it, written to give what the platform's own functions
// give for the same file (checked against them under Wine):
//
//   - Lines end at CR, LF or CR LF. Leading and trailing white space of a
//     line, a name or a value does not count.
//   - "[name]" (up to the last "]") starts a section; a line with "=" is a
//     key and its value, a line without one a key without a value. Nothing
//     else is special: a line "; note=1" is the key "; note".
//   - Section and key names match without regard to ASCII letter case, and
//     only the first section of a name and its first key of a name count.
//   - A value in matching double or single quotes reads without them.
//   - A UTF-8 byte-order mark at the start of the file does not count, and
//     a change keeps it. (The platform also turns the UTF-8 text of such a
//     file into its 8-bit code page; here texts keep their bytes, which
//     differs only for letters outside ASCII.)
//
// Pure functions over the text, so they can be checked without files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvanta::platform {

// The value of `key` in `section`, trimmed but still quoted; nothing when
// the key is missing or has no "=".
std::optional<std::string_view> FindProfileValue(std::string_view fileText, std::string_view section,
                                                  std::string_view key) noexcept;

// The value without one pair of matching surrounding quotes.
std::string_view UnquotedValue(std::string_view value) noexcept;

// The integer of a key's text: white space, an optional sign, then decimal
// digits, or hexadecimal, octal or binary digits after "0x", "0o", "0b",
// up to the first other character, kept modulo 2 to the 32nd. The platform
// looks at the first 29 characters only. Nothing when the text is empty,
// so the caller's default applies.
std::optional<std::uint32_t> ProfileInteger(std::string_view unquotedValue) noexcept;

// `fileText` with `key` in `section` set to `value` (trimmed): an existing
// key keeps its spelling and place, a new key follows the section's last
// line, a new section goes to the end. Lines end in CR LF. Throws
// std::bad_alloc when memory runs out.
std::string WithProfileValue(std::string_view fileText, std::string_view section, std::string_view key,
                             std::string_view value);

// The struct form of `size` bytes: two upper-case hexadecimal digits per
// byte, then the low byte of their sum the same way.
std::string ProfileStructText(const std::uint8_t* data, std::size_t size);

// Decodes a struct text of exactly `size` bytes with a matching checksum
// (digits in either case); false otherwise, `data` then undefined.
bool DecodeProfileStruct(std::string_view text, std::uint8_t* data, std::size_t size) noexcept;

} // namespace sorvanta::platform
