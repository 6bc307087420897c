// The host's own reading of an INI preset file, to check it and report on
// it before the plug-in reads it, by the rules the plug-in's profile
// functions follow: lines end at CR, LF or CR LF; spaces, tabs and the
// other white space around lines, names and values do not count; "[name]"
// (up to the last "]") starts a section, a line with "=" is a key and its
// value, a line without one a key without a value; a UTF-8 byte-order
// mark (what Notepad writes) before the first line does not count. Section
// and key names
// match without regard to ASCII letter case and only the first of equal
// names counts; one pair of matching double or single quotes around a
// whole value does not count. Lines starting with ';' are comments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvanta::host {

struct IniEntry {
    std::string key;
    std::optional<std::string> value;  // none for a line without "="
};

struct IniSection {
    std::string name;
    std::size_t line = 0;          // of its "[name]", counted from 1
    std::vector<IniEntry> entries;  // in file order
};

// Throws HostError naming `origin` when `text` is not 8-bit text that the
// profile functions and the host read alike: UTF-16 (or UTF-32) text, or a
// NUL byte anywhere, which the profile functions take as the end of a name.
void CheckIniText(std::string_view text, const std::string& origin);

// `text` is 8-bit text (CheckIniText).
std::vector<IniSection> ParseIni(const std::string& text);

const IniSection* FindSection(const std::vector<IniSection>& sections, const std::string& name);

// The value of the first key named `key`; none when there is no such key
// or it has no "=" (the profile functions then read it as missing too).
std::optional<std::string> FindEntry(const IniSection& section, const std::string& key);

} // namespace sorvanta::host
