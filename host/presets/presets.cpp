#include "host/presets/presets.h"

#include <fcntl.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <tuple>
#include <vector>

#include "host/host_error.h"
#include "host/presets/delay_line_memory.h"
#include "host/presets/ini_text.h"
#include "host/message_text.h"
#include "host/presets/save_lock.h"
#include "host/files/file_size_limit.h"
#include "host/files/temporary_file.h"
#include "host/files/temporary_name.h"
#include "host/files/text_file.h"
#include "host/files/unique_fd.h"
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
        if (values[i] && !SetIntValue(preset, kParameters[i].key, *values[i])) throw std::bad_alloc();
    }
}

// A preset as the host read it: where it is, as messages show it, and the
// value of each entry it has.
struct ReadPreset {
    std::string origin;
    ParameterValues values;
};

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

    // Writes `text` into a new file `name` in the directory and returns
    // its path. Throws HostError naming $TMPDIR, where the room ran out,
    // and `of`, the file it copies.
    std::string Put(const char* name, const std::string& text, const std::string& of) const
    {
        const std::string file = path_ + "/" + name;
        UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        std::size_t written = 0;
        while (fd.Valid() && written < text.size()) {
            const ssize_t put = ::write(fd.Get(), text.data() + written, text.size() - written);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) break;
            written += static_cast<std::size_t>(put);
        }
        if (!fd.Valid() || written < text.size() || fd.Close() != 0) {
            throw HostError(TemporaryDirectoryLabel(),
                            "cannot hold the copy of " + ShownName(of) + ": " + WriteFailureReason(errno));
        }
        return file;
    }

private:
    std::string path_;
};

// Throws HostError for text the profile functions would read otherwise
// than the host. An absent file reads as empty when `absentIsEmpty`.
std::string ReadIniFile(const std::string& path, bool absentIsEmpty = false)
{
    std::string text = absentIsEmpty ? ReadTextFileIfPresent(path) : ReadTextFile(path);
    CheckIniText(text, path);
    return text;
}

// "[name]" inside a message.
std::string SectionText(const std::string& name) { return "[" + EscapedText(name) + "]"; }

// Every entry of every section but the first one named `skipped`, in
// file order, as (section, key, value).
std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> EntriesBeside(
    const std::vector<IniSection>& sections, const std::string& skipped)
{
    const IniSection* left = FindSection(sections, skipped);
    std::vector<std::tuple<std::string, std::string, std::optional<std::string>>> entries;
    for (const IniSection& section : sections) {
        if (&section == left) continue;
        entries.emplace_back(section.name, std::string(), std::nullopt);
        for (const IniEntry& entry : section.entries) entries.emplace_back(section.name, entry.key, entry.value);
    }
    return entries;
}

// Throws HostError unless `saved`, the copy after the plug-in's save into
// `before`, holds `section` with every value the effect saves and every
// other section as it was. The plug-in reports no failed write of a single
// entry, and a write cut short (by a file-size limit, on a full disk)
// leaves a copy that reads well up to where it stops.
void RequireCompleteSave(const Effect& effect, const std::string& before, const std::string& saved,
                         const std::string& path, const std::string& section)
{
    const std::vector<IniSection> sections = ParseIni(saved);
    const IniSection* written = FindSection(sections, section);
    bool complete = written != nullptr && EntriesBeside(sections, section) == EntriesBeside(ParseIni(before), section);
    const auto values = SavedValues(effect);
    for (std::size_t i = 0; complete && i < kParameterCount; ++i) {
        complete = FindEntry(*written, kParameters[i].key) == std::to_string(values[i]);
    }
    if (complete) return;
    if (ReachesFileSizeLimit(saved.size())) throw HostError(path, "cannot save: " + WriteFailureReason(EFBIG));
    if (written == nullptr) throw HostError(path, "the plug-in wrote no section " + SectionText(section));
    throw HostError(TemporaryDirectoryLabel(),
                    "the plug-in could not write all of its copy of " + ShownName(path) + " there (is it full?)");
}

// "A, B and C", or the first few and how many more.
std::string SectionList(const std::vector<IniSection>& sections)
{
    constexpr std::size_t kShown = 5;
    std::string names;
    for (std::size_t i = 0; i < sections.size() && i < kShown; ++i) {
        if (i > 0) names += i + 1 == sections.size() ? " and " : ", ";
        names += SectionText(sections[i].name);
    }
    if (sections.size() > kShown) names += " and " + std::to_string(sections.size() - kShown) + " more";
    return names;
}

std::string ChosenSection(const std::vector<IniSection>& sections, const std::string& path,
                          const std::optional<std::string>& requested)
{
    if (requested) {
        if (FindSection(sections, *requested) == nullptr) throw HostError(path, "has no section " + SectionText(*requested));
        return *requested;
    }
    if (sections.size() == 1) return sections.front().name;
    if (sections.empty()) throw HostError(path, "holds no INI section, so no preset");
    throw HostError(path, "holds " + std::to_string(sections.size()) + " presets (" + SectionList(sections) +
                              "); choose one with --section");
}

ReadPreset ReadIniPreset(const std::vector<IniSection>& sections, const std::string& path,
                         const std::string& sectionName)
{
    const IniSection& section = *FindSection(sections, sectionName);
    ReadPreset preset{ShownName(path) + " " + SectionText(section.name), {}};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (const auto text = FindEntry(section, kParameters[i].key)) {
            preset.values[i] = ParseStoredValue(*text, kParameters[i], preset.origin);
        }
    }
    return preset;
}

ReadPreset ReadTreePreset(const XmlNode& tree, const std::string& path)
{
    ReadPreset preset{ShownName(path), {}};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        const XmlNode* entry = FindChild(tree, kParameters[i].key);
        ScopedXmlString text;
        if (entry != nullptr && GetAttribute(*entry, "Value", text.get())) {
            preset.values[i] = ParseStoredValue(text.view(), kParameters[i], preset.origin);
        }
    }
    return preset;
}

// The preset's values with the options' in their place, each stored one
// that stays within its option's range unless asked otherwise; `note`
// hears of the entries neither gives.
ParameterValues Merged(const ReadPreset& preset, const Options& options,
                       const std::function<void(const std::string&)>& note)
{
    ParameterValues given = preset.values;
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (options.parameters[i]) {
            given[i] = options.parameters[i];
        } else if (given[i] && !options.storedValuesAsIs) {
            RequireOptionRange(*given[i], kParameters[i], preset.origin);
        }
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

// CreateEffect but for the check of the delay line; the effect and where
// its parameters came from.
std::pair<std::unique_ptr<Effect>, std::string> EffectFor(const Plugin& plugin, const Options& options,
                                                          const std::function<void(const std::string&)>& note,
                                                          ParameterValues& merged)
{
    const bool optionsGiven = AnyGiven(options.parameters);
    merged = options.parameters;
    std::unique_ptr<Effect> effect;
    if (!options.presetFile) {
        if (!optionsGiven) return {Effect::FromDefaults(plugin), plugin.Path()};
        const OwnedXmlNode tree = NewPresetTree();
        SetValues(*tree, options.parameters);
        effect = Effect::FromTree(plugin, *tree);
        const std::string origin = "the parameter options";
        effect->SetOrigin(origin);
        return {std::move(effect), origin};
    }

    const std::string& path = *options.presetFile;
    if (PresetFormatOf(path) == PresetFormat::Ini) {
        const std::vector<IniSection> sections = ParseIni(ReadIniFile(path));
        const std::string section = ChosenSection(sections, path, options.section);
        const ReadPreset preset = ReadIniPreset(sections, path, section);
        merged = Merged(preset, options, note);
        if (!optionsGiven) {
            effect = Effect::FromIni(plugin, path, section);
        } else {
            const OwnedXmlNode tree = NewPresetTree();
            SetValues(*tree, preset.values);
            SetValues(*tree, options.parameters);
            effect = Effect::FromTree(plugin, *tree);
        }
        effect->SetOrigin(preset.origin);
        return {std::move(effect), preset.origin};
    }

    const OwnedXmlNode tree = ReadXmlTree(path);
    const ReadPreset preset = ReadTreePreset(*tree, path);
    merged = Merged(preset, options, note);
    SetValues(*tree, options.parameters);
    effect = Effect::FromTree(plugin, *tree);
    effect->SetOrigin(preset.origin);
    return {std::move(effect), preset.origin};
}

} // namespace

PresetFormat PresetFormatOf(const std::string& path)
{
    if (EndsWith(path, ".ini")) return PresetFormat::Ini;
    if (EndsWith(path, ".xml")) return PresetFormat::Xml;
    throw HostError(path, "a preset file's name ends in .ini or .xml");
}

std::unique_ptr<Effect> CreateEffect(const Plugin& plugin, const Options& options,
                                     const std::function<void(const std::string&)>& note, ParameterValues* given,
                                     std::optional<std::uint32_t> streamRate)
{
    ParameterValues unused;
    ParameterValues& merged = given != nullptr ? *given : unused;
    auto [effect, origin] = EffectFor(plugin, options, note, merged);
    if (streamRate) {
        // Delay reaches the record as its 32 bits, unconverted.
        const std::int32_t delay = merged[kDelay].value_or(kParameters[kDelay].creationDefault);
        RequireDelayLineFits(*streamRate, delay, PhysicalMemoryBytes(), origin);
    }
    return std::move(effect);
}

std::array<std::int32_t, kParameterCount> SavedValues(const Effect& effect)
{
    const OwnedXmlNode tree = NewPresetTree();
    effect.SaveToTree(*tree);
    std::array<std::int32_t, kParameterCount> values{};
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (!GetIntValue(*tree, kParameters[i].key, values[i])) {
            throw HostError(effect.LibraryPath(), std::string("the plug-in saved no ") + kParameters[i].key);
        }
    }
    return values;
}

void SavePresetFile(const Effect& effect, const std::string& path, const std::string& section)
{
    // Before anything is written, here or in the plug-in: a write past a
    // file-size limit then fails and is reported instead of ending the
    // process without a word.
    ReportFileSizeLimitAsError();
    if (PresetFormatOf(path) == PresetFormat::Xml) {
        const OwnedXmlNode tree = NewPresetTree();
        effect.SaveToTree(*tree);
        WriteTextFile(path, FormatXmlTree(*tree));
        return;
    }
    // The plug-in writes into a copy, which then replaces the file whole;
    // a byte-order mark stays, as the profile functions keep it.
    const SaveLock lock(path);
    const std::string before = ReadIniFile(path, true);
    const ScratchDirectory scratch;
    const std::string copy = scratch.Put("preset.ini", before, path);
    effect.SaveToIni(copy, section);
    const std::string saved = ReadTextFile(copy);
    RequireCompleteSave(effect, before, saved, path, section);
    WriteTextFile(path, saved);
}

} // namespace sorvanta::host
