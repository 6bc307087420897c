/*
 * Turns preset files into named rows of control values by running them through the plug-in's own
 * loaders, so the rows hold what a record would hold, not what the file text says. The INI parser
 * supplies only section names; the numbers come from the record. Adopt takes ownership of it,
 * FromRecord converts its factors back to stored units and checks their range, and Add merges the
 * row into the list. The first failure ends the whole read with an exception.
 */
#include "lv2/bundle_presets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "host/files/text_file.h"
#include "host/presets/ini_text.h"
#include "host/presets/xml_tree_file.h"
#include "include/sorvanta.h"
#include "plugin/effect_settings.h"
#include "plugin/parameters.h"

namespace sorvanta::lv2 {
namespace {

struct RecordDeleter {
    void operator()(EffectSettings* record) const noexcept { Free(record); }
};
using Record = std::unique_ptr<EffectSettings, RecordDeleter>;

bool EndsWith(const std::string& text, const std::string& ending)
{
    // The size test comes first: with a shorter text the subtraction would wrap around.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string BaseName(const std::string& path, const std::string& extension)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the extension's length counts, so "presets/Wide.XML" gives "Wide". The caller must have
    // checked the ending, or the subtraction wraps.
    return file.substr(0, file.size() - extension.size());
}

// A percentage back from the record's factor: the whole number whose
// factor it is (the record holds stored × 0.01 exactly).
std::int32_t PercentOf(double factor, const std::string& origin, const char* key)
{
    // Rounding absorbs binary error: 0.29 * 100.0 comes out just below 29 and must still give 29.
    const double nearest = std::round(factor * 100.0);
    // The negated comparison also catches NaN, and it runs before the cast, which is undefined for
    // values beyond 32 bits. Converting back must then reproduce the factor exactly, so 0.125 is
    // refused instead of becoming 13.
    if (!(std::fabs(nearest) < 2147483648.0) ||
        FactorFromStored(static_cast<std::uint32_t>(static_cast<std::int32_t>(nearest))) != factor) {
        throw std::runtime_error(origin + ": " + key + " is no whole percentage");
    }
    return static_cast<std::int32_t>(nearest);
}

BundlePreset FromRecord(std::string name, const EffectSettings& record, const std::string& origin)
{
    BundlePreset preset{std::move(name), {}};
    for (std::size_t i = 0; i < kControlPorts.size(); ++i) {
        const ParameterInfo& parameter = kParameterTable[kControlPorts[i].parameter];
        std::int32_t value = 0;
        switch (kControlPorts[i].parameter) {
        case kDryOutIndex: value = PercentOf(record.DryOut.load(), origin, parameter.key); break;
        case kExVolIndex: value = PercentOf(record.ExVol.load(), origin, parameter.key); break;
        case kDelayIndex: value = record.Delay.load(); break;
        default: throw std::logic_error("a control port without a parameter");
        }
        // A stored Delay of 300 loads into the record but stops here, above the maximum of 250.
        if (value < parameter.minimum || value > parameter.maximum) {
            throw std::runtime_error(origin + ": " + parameter.key + " " + std::to_string(value) + " lies outside " +
                                     std::to_string(parameter.minimum) + " to " + std::to_string(parameter.maximum));
        }
        preset.values[i] = value;
    }
    return preset;
}

Record Adopt(int result, EffectSettings* record, const std::string& origin)
{
    // Owned before the check, so a record handed over along with a failing result is still freed
    // by the throw.
    Record owned(record);
    if (result != 1 || !owned) throw std::runtime_error(origin + ": the plug-in could not load it");
    return owned;
}

void Add(std::vector<BundlePreset>& presets, BundlePreset preset, const std::string& origin)
{
    const auto same = std::find_if(presets.begin(), presets.end(),
                                   [&](const BundlePreset& p) { return Lower(p.name) == Lower(preset.name); });
    // A repeat with equal values is dropped silently, and the first spelling of the name stays.
    if (same == presets.end()) {
        presets.push_back(std::move(preset));
    } else if (same->values != preset.values) {
        throw std::runtime_error(origin + ": preset \"" + preset.name + "\" differs from the one named so before");
    }
}

} // namespace

std::vector<BundlePreset> ReadBundlePresets(const std::vector<std::string>& files)
{
    std::vector<BundlePreset> presets;
    for (const std::string& file : files) {
        if (EndsWith(Lower(file), ".ini")) {
            for (const host::IniSection& section : host::ParseIni(host::ReadTextFile(file))) {
                const std::string origin = file + " [" + section.name + "]";
                EffectSettings* record = nullptr;
                // A statement of its own, so that record is filled in before Adopt reads it. The
                // temporary Adopt returns then lives until Add finishes, long enough for
                // FromRecord to copy the values.
                const int result = Initialize(file.c_str(), section.name.c_str(), nullptr, &record);
                Add(presets, FromRecord(section.name, *Adopt(result, record, origin), origin), origin);
            }
        } else if (EndsWith(Lower(file), ".xml")) {
            const OwnedXmlNode tree = host::ReadXmlTree(file);
            EffectSettings* record = nullptr;
            const int result = InitializeXml(tree.get(), &record);
            Add(presets, FromRecord(BaseName(file, ".xml"), *Adopt(result, record, file), file), file);
        } else {
            throw std::runtime_error(file + ": a preset file ends in .ini or .xml");
        }
    }
    return presets;
}

} // namespace sorvanta::lv2
