#include "host/presets/presets.h"

#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>

#include "host/host_error.h"
#include "host/presets/ini_text.h"
#include "host/files/temporary_file.h"
#include "host/files/temporary_name.h"
#include "host/files/text_file.h"
#include "host/presets/xml_tree_file.h"
#include "nodes/node_tree.h"
#include "nodes/scoped_xml_string.h"
#include "nodes/value_accessors.h"

namespace sorvanta::host {
namespace {

// The element name of the presets this program writes.
constexpr const char* kPresetElement = "Preset";

bool EndsWith(const std::string& text, const char* suffix)
{
    const std::size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && ::strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

OwnedXmlNode NewPresetTree()
{
    OwnedXmlNode root = MakeXmlNode(kPresetElement);
    if (!root) throw std::bad_alloc();
    return root;
}

void SetValues(XmlNode& preset, const ParameterValues& values)
{
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (values[i] && !SetIntValue(preset, kParameters[i].name, *values[i])) throw std::bad_alloc();
    }
}

// A preset as the host read it: where it is, for messages, and the value
// of each entry it has.
struct ReadPreset {
    std::string origin;
    ParameterValues values;
};

std::string ChosenSection(const std::vector<IniSection>& sections, const std::string& path,
                          const std::optional<std::string>& requested)
{
    if (requested) {
        if (FindSection(sections, *requested) == nullptr) throw HostError(path, "has no section [" + *requested + "]");
        return *requested;
    }
    if (sections.size() == 1) return sections.front().name;
    if (sections.empty()) throw HostError(path, "holds no INI section, so no preset");
    std::string names;
    for (const IniSection& section : sections) names += (names.empty() ? "" : ", ") + section.name;
    throw HostError(path, "holds several presets (" + names + "); choose one with --section");
}

ReadPreset ReadIniPreset(const std::vector<IniSection>& sections, const std::string& path,
                         const std::string& sectionName)
{
    const IniSection& section = *FindSection(sections, sectionName);
    ReadPreset preset{path + " [" + section.name + "]", {}};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (const auto text = FindEntry(section, kParameters[i].name)) {
            preset.values[i] = ParseStoredValue(*text, kParameters[i], preset.origin);
        }
    }
    return preset;
}

ReadPreset ReadTreePreset(const XmlNode& tree, const std::string& path)
{
    ReadPreset preset{path, {}};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const XmlNode* entry = FindChild(tree, kParameters[i].name);
        ScopedXmlString text;
        if (entry != nullptr && GetAttribute(*entry, "Value", text.get())) {
            preset.values[i] = ParseStoredValue(text.view(), kParameters[i], preset.origin);
        }
    }
    return preset;
}

// The preset's values with the options' in their place; `note` hears of
// the entries neither gives.
ParameterValues Merged(const ReadPreset& preset, const ParameterValues& options,
                       const std::function<void(const std::string&)>& note)
{
    ParameterValues given = preset.values;
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (options[i]) given[i] = options[i];
    }
    const std::string missing = NameList(given, false);
    if (!missing.empty()) note(preset.origin + ": lacks " + missing + "; the built-in settings stand in");
    return given;
}

bool AnyGiven(const ParameterValues& values)
{
    for (const auto& value : values) {
        if (value) return true;
    }
    return false;
}

// Removes a scratch directory of its own and what is in it.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        const auto created =
            CreateUnderFreshName(TemporaryDirectory(), "sorvanta-preset-",
                                 [](const std::string& name) { return ::mkdir(name.c_str(), 0700) == 0; });
        if (!created) {
            throw HostError(TemporaryDirectoryLabel(),
                            std::string("cannot create a scratch directory: ") + std::strerror(errno));
        }
        path_ = *created;
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace

PresetFormat PresetFormatOf(const std::string& path)
{
    if (EndsWith(path, ".ini")) return PresetFormat::Ini;
    if (EndsWith(path, ".xml")) return PresetFormat::Xml;
    throw HostError(path, "a preset file's name ends in .ini or .xml");
}

std::unique_ptr<Effect> CreateEffect(const Plugin& plugin, const Options& options,
                                     const std::function<void(const std::string&)>& note, ParameterValues* given)
{
    const bool optionsGiven = AnyGiven(options.parameters);
    ParameterValues unused;
    ParameterValues& merged = given != nullptr ? *given : unused;
    merged = options.parameters;
    std::unique_ptr<Effect> effect;
    if (!options.presetFile) {
        if (!optionsGiven) return Effect::FromDefaults(plugin);
        const OwnedXmlNode tree = NewPresetTree();
        SetValues(*tree, options.parameters);
        effect = Effect::FromTree(plugin, *tree);
        effect->SetOrigin("the parameter options");
        return effect;
    }

    const std::string& path = *options.presetFile;
    if (PresetFormatOf(path) == PresetFormat::Ini) {
        const std::vector<IniSection> sections = ParseIni(ReadTextFile(path));
        const std::string section = ChosenSection(sections, path, options.section);
        const ReadPreset preset = ReadIniPreset(sections, path, section);
        merged = Merged(preset, options.parameters, note);
        if (!optionsGiven) {
            effect = Effect::FromIni(plugin, path, section);
        } else {
            const OwnedXmlNode tree = NewPresetTree();
            SetValues(*tree, preset.values);
            SetValues(*tree, options.parameters);
            effect = Effect::FromTree(plugin, *tree);
        }
        effect->SetOrigin(preset.origin);
        return effect;
    }

    const OwnedXmlNode tree = ReadXmlTree(path);
    const ReadPreset preset = ReadTreePreset(*tree, path);
    merged = Merged(preset, options.parameters, note);
    SetValues(*tree, options.parameters);
    effect = Effect::FromTree(plugin, *tree);
    effect->SetOrigin(preset.origin);
    return effect;
}

std::array<std::int32_t, kParameterCount> SavedValues(const Effect& effect)
{
    const OwnedXmlNode tree = NewPresetTree();
    effect.SaveToTree(*tree);
    std::array<std::int32_t, kParameterCount> values{};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (!GetIntValue(*tree, kParameters[i].name, values[i])) {
            throw HostError(effect.LibraryPath(), std::string("the plug-in saved no ") + kParameters[i].name);
        }
    }
    return values;
}

void SavePresetFile(const Effect& effect, const std::string& path, const std::string& section)
{
    if (PresetFormatOf(path) == PresetFormat::Xml) {
        const OwnedXmlNode tree = NewPresetTree();
        effect.SaveToTree(*tree);
        WriteTextFile(path, FormatXmlTree(*tree));
        return;
    }
    // The plug-in writes into a copy, which then replaces the file whole.
    const std::string existing = ReadTextFileIfPresent(path);
    const ScratchDirectory scratch;
    const std::string copy = scratch.File("preset.ini");
    WriteTextFile(copy, existing);
    effect.SaveToIni(copy, section);
    // The plug-in reports no failed write of a single entry.
    const std::string saved = ReadTextFile(copy);
    if (FindSection(ParseIni(saved), section) == nullptr) {
        throw HostError(path, "the plug-in wrote no section [" + section + "]");
    }
    WriteTextFile(path, saved);
}

} // namespace sorvanta::host
