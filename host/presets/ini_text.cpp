#include "host/presets/ini_text.h"

#include <strings.h>

#include <string_view>

namespace sorvanta::host {
namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool SameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }

} // namespace

std::vector<IniSection> ParseIni(const std::string& text)
{
    std::vector<IniSection> sections;
    std::string_view rest(text);
    // A byte-order mark belongs to no line.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const std::string_view line = Trimmed(rest.substr(0, newline));
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            sections.push_back({std::string(Trimmed(line.substr(1, close == std::string_view::npos ? line.npos : close - 1))), {}});
            continue;
        }
        const auto equals = line.find('=');
        if (sections.empty() || equals == std::string_view::npos) continue;
        std::string_view value = Trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        sections.back().entries.emplace_back(std::string(Trimmed(line.substr(0, equals))), std::string(value));
    }
    return sections;
}

const IniSection* FindSection(const std::vector<IniSection>& sections, const std::string& name)
{
    for (const IniSection& section : sections) {
        if (SameName(section.name, name)) return &section;
    }
    return nullptr;
}

std::optional<std::string> FindEntry(const IniSection& section, const std::string& key)
{
    for (const auto& [name, value] : section.entries) {
        if (SameName(name, key)) return value;
    }
    return std::nullopt;
}

} // namespace sorvanta::host
