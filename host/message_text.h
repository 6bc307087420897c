// Texts from files and the command line inside the host's one-line
// messages: line ends and other control characters spelled out, so that
// no text can break a message into several lines or reach the terminal as
// a control sequence, and long texts cut short with their length given.
#pragma once

#include <string>
#include <string_view>

namespace sorvanta::host {

// `text` escaped ("\n", "\r", "\t", "\x01"), cut to its first few dozen
// bytes followed by "..." when longer.
std::string EscapedText(std::string_view text);

// The same in single quotes; a cut text is followed by its length, as
// "'1111...' (10485760 bytes)".
std::string QuotedText(std::string_view text);

// A file name in single quotes, whole, control characters spelled out.
std::string QuotedName(std::string_view name);

// A file name as messages show it unquoted: as it is when it holds no
// control character, so that ordinary names read exactly as typed;
// otherwise QuotedName().
std::string ShownName(std::string_view name);

} // namespace sorvanta::host
