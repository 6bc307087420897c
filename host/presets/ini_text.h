// The host's own reading of an INI preset file, to check it and report on
// it before the plug-in reads it: the rules profile files follow, as far
// as presets use them. Section and key names match without regard to
// ASCII letter case and the first of equal names wins; spaces and tabs
// around names and values do not count, nor does one pair of double
// quotes around a whole value; lines starting with ';' are comments.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvanta::host {

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // key, value, in file order
};

std::vector<IniSection> ParseIni(const std::string& text);

const IniSection* FindSection(const std::vector<IniSection>& sections, const std::string& name);
std::optional<std::string> FindEntry(const IniSection& section, const std::string& key);

} // namespace sorvanta::host
