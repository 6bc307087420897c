#include "host/message_text.h"

namespace sorvanta::host {
namespace {

// Enough to recognise a value or a name by; a message stays one line.
constexpr std::size_t kLongestShown = 40;

bool IsControl(char c)
{
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The part of `text` a message shows: all of it, or a cut that does not
// split a UTF-8 character.
std::string_view ShownPart(std::string_view text)
{
    if (text.size() <= kLongestShown) return text;
    std::size_t end = kLongestShown;
    while (end > 0 && IsContinuationByte(text[end])) --end;
    return text.substr(0, end);
}

std::string Escaped(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (IsControl(c)) {
            escaped += "\\x";
            escaped += kHex[code >> 4];
            escaped += kHex[code & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string EscapedText(std::string_view text)
{
    const std::string_view shown = ShownPart(text);
    return Escaped(shown) + (shown.size() < text.size() ? "..." : "");
}

std::string QuotedText(std::string_view text)
{
    const std::string_view shown = ShownPart(text);
    if (shown.size() == text.size()) return "'" + Escaped(text) + "'";
    return "'" + Escaped(shown) + "...' (" + std::to_string(text.size()) + " bytes)";
}

std::string QuotedName(std::string_view name) { return "'" + Escaped(name) + "'"; }

std::string ShownName(std::string_view name)
{
    for (const char c : name) {
        if (IsControl(c)) return QuotedName(name);
    }
    return std::string(name);
}

} // namespace sorvanta::host
