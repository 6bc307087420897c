/*
 * Finds, decodes and replaces values in profile text held in memory. Lookup and rewriting go
 * through the same line splitter and line parser, so both agree on which section and key a name
 * means; keep any change to the format in those shared helpers. Parsed names and values are views
 * into the caller's text and are valid only as long as it is. The integer and struct conversions
 * work on a value already found and share one digit decoder.
 */
#include "platform/profile_text.h"

#include "platform/ascii_case.h"

namespace sorvanta::platform {
namespace {

// The platform's white space for lines, names and values; 0x1A is the old
// end-of-file mark that some editors leave behind.
bool IsProfileSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

// What Notepad puts before UTF-8 text. The platform skips it at the start
// of a file and keeps it there when it writes the file again.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string_view WithoutUtf8Mark(std::string_view text) noexcept
{
    // substr stops at the end of the text, so a text shorter than the mark compares unequal and
    // stays as it is.
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
    return text;
}

std::string_view Trim(std::string_view text) noexcept
{
    while (!text.empty() && IsProfileSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsProfileSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Hands out one line at a time without its line end. A line end at the very end of the text adds
// no empty line: "a\r\n" gives just "a", while "a\n\nb" gives "a", an empty line and "b".
class LineCursor {
public:
    explicit LineCursor(std::string_view text) noexcept : rest_(text) {}

    bool Next(std::string_view& line) noexcept
    {
        if (rest_.empty()) return false;
        const std::size_t end = rest_.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            line = rest_;
            rest_ = {};
            return true;
        }
        line = rest_.substr(0, end);
        // CR LF must be taken as one line end. Taken as two, it would yield an empty line after
        // each real one, and WithProfileValue would write those into the file.
        const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
        rest_.remove_prefix(end + (crlf ? 2 : 1));
        return true;
    }

private:
    std::string_view rest_;
};

struct ParsedLine {
    enum class Kind { Blank, Section, Entry } kind = Kind::Blank;
    std::string_view name;                  // section or key, trimmed
    // No value and an empty value differ: "key" has none, "key=" has an empty one.
    std::optional<std::string_view> value;  // trimmed; none without "="
};

ParsedLine Parse(std::string_view line) noexcept
{
    const std::string_view text = Trim(line);
    if (text.empty()) return {};
    if (text.front() == '[') {
        // The last bracket closes the name, so "[a]b]" is the section "a]b", and text after it is
        // ignored. Without a closing bracket the line falls through to the key rules: "[a=b" is
        // the key "[a" with the value "b".
        const std::size_t close = text.rfind(']');
        if (close != std::string_view::npos && close > 0) {
            return {ParsedLine::Kind::Section, Trim(text.substr(1, close - 1)), std::nullopt};
        }
    }
    // The first "=" splits the line, so "a=b=c" is the key "a" with the value "b=c".
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {ParsedLine::Kind::Entry, text, std::nullopt};
    return {ParsedLine::Kind::Entry, Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

int DigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Larger than any base in use, so a caller's single comparison with its base rejects both
    // other characters and digits too high for it.
    return 99;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& text, std::uint8_t byte)
{
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
}

} // namespace

std::optional<std::string_view> FindProfileValue(std::string_view fileText, std::string_view section,
                                                  std::string_view key) noexcept
{
    section = Trim(section);
    key = Trim(key);
    LineCursor lines(WithoutUtf8Mark(fileText));
    std::string_view line;
    bool inSection = false;
    while (lines.Next(line)) {
        const ParsedLine parsed = Parse(line);
        if (parsed.kind == ParsedLine::Kind::Section) {
            // Only the first section of a name is read.
            if (inSection) return std::nullopt;
            // Entries before the first section header are passed over, since inSection is still
            // false there.
            inSection = EqualIgnoringAsciiCase(parsed.name, section);
        } else if (parsed.kind == ParsedLine::Kind::Entry && inSection && EqualIgnoringAsciiCase(parsed.name, key)) {
            // The first matching key decides even when it has no "=": the result is then empty,
            // and a later key of the same name is not tried.
            return parsed.value;
        }
    }
    return std::nullopt;
}

std::string_view UnquotedValue(std::string_view value) noexcept
{
    // The length test keeps a lone quote from serving as both ends of a pair. Only the outer pair
    // goes, and spaces inside it stay.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<std::uint32_t> ProfileInteger(std::string_view unquotedValue) noexcept
{
    constexpr std::size_t kCharactersRead = 29;
    // The cut comes before white space, sign and prefix are skipped, so these use up part of the
    // 29 characters.
    std::string_view text = unquotedValue.substr(0, kCharactersRead);
    // Tested before white space is skipped: a quoted value of spaces alone is not empty and reads
    // as 0.
    if (text.empty()) return std::nullopt;
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // Only lower-case prefixes count: "0X10" stops at the "X" and gives 0, and "010" is decimal
    // ten. The sign has gone by now, so "-0x10" is minus sixteen.
    if (text.size() >= 2 && text[0] == '0') {
        if (text[1] == 'x') base = 16;
        if (text[1] == 'o') base = 8;
        if (text[1] == 'b') base = 2;
        if (base != 10) text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = DigitValue(c);
        if (digit >= base) break;
        // Unsigned arithmetic wraps without error: "4294967297" gives 1.
        value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    }
    return negative ? 0u - value : value;
}

std::string WithProfileValue(std::string_view fileText, std::string_view section, std::string_view key,
                             std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    value = Trim(value);
    const std::string_view mark = fileText.substr(0, fileText.size() - WithoutUtf8Mark(fileText).size());
    fileText.remove_prefix(mark.size());

    // First pass: where the section starts and ends, and the key's line.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // These are line numbers from the first pass. The second pass walks the same text with the
    // same kind of cursor, so the numbers match; kNone equals no line number.
    std::size_t header = kNone, lastInSection = kNone, existing = kNone;
    std::string_view keptKey = key;
    LineCursor lines(fileText);
    std::string_view line;
    for (std::size_t i = 0; lines.Next(line); ++i) {
        const ParsedLine parsed = Parse(line);
        if (parsed.kind == ParsedLine::Kind::Section) {
            if (header != kNone) break;
            // Starting at the header itself lets a section without keys take its first one
            // directly below the header.
            if (EqualIgnoringAsciiCase(parsed.name, section)) header = lastInSection = i;
        } else if (parsed.kind == ParsedLine::Kind::Entry && header != kNone) {
            // Blank lines do not move this mark. Adding "y=2" to section A of "[A]", "x=1", "",
            // "[B]" puts it after "x=1", and the blank line still separates the sections.
            lastInSection = i;
            if (existing == kNone && EqualIgnoringAsciiCase(parsed.name, key)) {
                existing = i;
                keptKey = parsed.name;
            }
        }
    }

    const std::string entry = std::string(keptKey) + "=" + std::string(value);
    std::string result;
    // Only an estimate: lines that ended in a bare LF grow by one byte each, and the string then
    // grows as needed.
    result.reserve(mark.size() + fileText.size() + entry.size() + section.size() + 8);
    result.append(mark);
    const auto appendLine = [&](std::string_view text) {
        result.append(text);
        result.append("\r\n");
    };
    // Second pass: every line as it was, but for the key's.
    LineCursor copy(fileText);
    for (std::size_t i = 0; copy.Next(line); ++i) {
        appendLine(i == existing ? std::string_view(entry) : line);
        if (existing == kNone && i == lastInSection) appendLine(entry);
    }
    // The copy above gave even an unfinished last line its CR LF, so the new header starts on a
    // line of its own.
    if (header == kNone) {
        appendLine("[" + std::string(section) + "]");
        appendLine(entry);
    }
    return result;
}

std::string ProfileStructText(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    text.reserve(2 * size + 2);
    std::uint8_t checksum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        AppendHexByte(text, data[i]);
        // The sum is kept to 8 bits: the bytes 01 and FF add up to 0x100, so the text is "01FF00".
        checksum = static_cast<std::uint8_t>(checksum + data[i]);
    }
    AppendHexByte(text, checksum);
    return text;
}

bool DecodeProfileStruct(std::string_view text, std::uint8_t* data, std::size_t size) noexcept
{
    // The first test keeps 2 * size + 2 from wrapping round to a small number that a short text
    // could match.
    if (size > (static_cast<std::size_t>(-1) - 2) / 2 || text.size() != 2 * size + 2) return false;
    std::uint8_t checksum = 0;
    // One round more than there are bytes: the last one reads the checksum and returns before
    // `data` is written, so nothing lands past `size`. For size 0 the only valid text is "00".
    for (std::size_t i = 0; i <= size; ++i) {
        const int high = DigitValue(text[2 * i]);
        const int low = DigitValue(text[2 * i + 1]);
        if (high > 15 || low > 15) return false;
        const auto byte = static_cast<std::uint8_t>(high * 16 + low);
        if (i == size) return byte == checksum;
        data[i] = byte;
        checksum = static_cast<std::uint8_t>(checksum + byte);
    }
    return false;
}

} // namespace sorvanta::platform
