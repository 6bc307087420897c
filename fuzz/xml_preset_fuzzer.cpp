// The host's XML preset files as a hostile user may hand them over: any
// bytes, broken markup, character references, deep nesting, entries in any
// case, values of any text, with or without parameter options on top,
// stored values checked against the options' ranges or taken as they are.
//
// Beyond the sanitizers' own checks: a file is either refused with one
// line naming it (never a second line, never another kind of failure) or
// becomes an effect whose saved values the host can read back; and a tree
// that parsed formats to a document that parses to the same tree.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/host_error.h"
#include "host/presets/presets.h"
#include "host/presets/xml_tree_file.h"
#include "host/stream/plugin_binding.h"

namespace {

using namespace sorvanta;
using namespace sorvanta::host;
using fuzzing::Check;

bool OneLine(const std::string& message)
{
    return !message.empty() && message.find_first_of("\r\n") == std::string::npos;
}

const std::string& PresetPath()
{
    static const std::string path = fuzzing::ScratchFilePath("xml-preset-fuzzer", "xml");
    return path;
}

const Plugin& LoadedPlugin()
{
    static const Plugin plugin(SORVANTA_PLUGIN_FILE);
    return plugin;
}

void CheckFormatting(const std::string& text)
{
    OwnedXmlNode tree;
    try {
        tree = ParseXmlTree(text, PresetPath());
    } catch (const HostError& refused) {
        Check(OneLine(refused.what()));
        return;
    }
    const std::string once = FormatXmlTree(*tree);
    const OwnedXmlNode again = ParseXmlTree(once, "formatted");
    Check(FormatXmlTree(*again) == once);
}

void CheckEffect(const std::string& text, FuzzedDataProvider& data)
{
    std::FILE* file = std::fopen(PresetPath().c_str(), "wb");
    Check(file != nullptr);
    Check(std::fwrite(text.data(), 1, text.size(), file) == text.size());
    Check(std::fclose(file) == 0);

    Options options;
    options.presetFile = PresetPath();
    for (auto& value : options.parameters) {
        if (data.ConsumeBool()) value = data.ConsumeIntegralInRange<std::int32_t>(-250, 250);
    }
    // Stored values beyond the options' ranges are refused unless asked for.
    options.storedValuesAsIs = data.ConsumeBool();
    try {
        const auto effect = CreateEffect(LoadedPlugin(), options, [](const std::string& note) { Check(OneLine(note)); });
        SavedValues(*effect);
    } catch (const HostError& refused) {
        Check(OneLine(refused.what()));
    }
    std::remove(PresetPath().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const std::string text = data.ConsumeRandomLengthString(4096);
    CheckFormatting(text);
    CheckEffect(text, data);
    return 0;
}
