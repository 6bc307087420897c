/*
 * Checks that a preset is 8-bit text, splits it into sections and entries, and looks names up in
 * them. CheckIniText comes before ParseIni, which does not test for wide text or NUL bytes itself.
 * ParseIni works on views of the text but copies what it keeps, so the sections outlive the text.
 * Equal names are all stored, in file order, and the lookups return the first.
 */
#include "host/presets/ini_text.h"

#include <strings.h>

#include <string_view>

#include "host/host_error.h"

namespace sorvanta::host {
namespace {

// 0x1A is the old end-of-file mark that some editors leave behind.
bool IsProfileSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsProfileSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsProfileSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Unquoted(std::string_view value)
{
    // The size test keeps a lone quote from serving as both ends. Spaces inside the quotes stay.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The next line of `rest`, which loses it and its line end.
std::string_view NextLine(std::string_view& rest)
{
    const std::size_t end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos) {
        const std::string_view line = rest;
        rest = {};
        return line;
    }
    const std::string_view line = rest.substr(0, end);
    // CR LF is taken as one line end; as two it would add an empty line and put the section line
    // numbers out.
    const bool crlf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
    rest.remove_prefix(end + (crlf ? 2 : 1));
    return line;
}

bool SameName(const std::string& a, const std::string& b)
{
    // Equal sizes are required first, so "Delay" does not match "DelayMs".
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

void CheckIniText(std::string_view text, const std::string& origin)
{
    // A mark or a NUL byte in the first two bytes: text of 16 or 32 bits.
    const bool wide = text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF" ||
                      (text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0'));
    if (wide) throw HostError(origin, "UTF-16 text; an INI preset is 8-bit text (ASCII or UTF-8)");
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        std::size_t line = 1;
        for (std::size_t i = 0; i < nul; ++i) {
            // A CR before an LF is not counted, as the LF is. Reading one byte ahead stays in
            // range because i is below nul.
            if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n')) ++line;
        }
        throw HostError(origin, "line " + std::to_string(line) + " holds a NUL byte; an INI preset is text");
    }
}

std::vector<IniSection> ParseIni(const std::string& text)
{
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    std::vector<IniSection> sections;
    std::string_view rest(text);
    if (rest.substr(0, kUtf8Mark.size()) == kUtf8Mark) rest.remove_prefix(kUtf8Mark.size());
    // Skipped lines are numbered too, so a section's line is its place in the file.
    for (std::size_t number = 1; !rest.empty(); ++number) {
        const std::string_view line = Trimmed(NextLine(rest));
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // "[a]b]" names the section "a]b". Without any "]" the line is read as an entry below.
            const auto close = line.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                sections.push_back({std::string(Trimmed(line.substr(1, close - 1))), number, {}});
                continue;
            }
        }
        // Entries ahead of the first section belong to none and are dropped.
        if (sections.empty()) continue;
        // The first "=" divides the line: "a=b=c" is key "a" with value "b=c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            sections.back().entries.push_back({std::string(line), std::nullopt});
        } else {
            sections.back().entries.push_back({std::string(Trimmed(line.substr(0, equals))),
                                               std::string(Unquoted(Trimmed(line.substr(equals + 1))))});
        }
    }
    return sections;
}

const IniSection* FindSection(const std::vector<IniSection>& sections, const std::string& name)
{
    const std::string wanted(Trimmed(name));
    for (const IniSection& section : sections) {
        // The pointer leads into the caller's vector and lasts only while that is left unchanged.
        if (SameName(section.name, wanted)) return &section;
    }
    return nullptr;
}

std::optional<std::string> FindEntry(const IniSection& section, const std::string& key)
{
    for (const IniEntry& entry : section.entries) {
        // Stops at the first match even when it has no value, so a bare "Delay" line hides a later
        // "Delay=5".
        if (SameName(entry.key, key)) return entry.value;
    }
    return std::nullopt;
}

} // namespace sorvanta::host
