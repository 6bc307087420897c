// The bundle's LV2 presets against the preset files they were made from:
// the same names, and lv2apply with a preset's values gives what the
// command-line host gives with the file, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/lv2/bundle_under_test.h"
#include "tests/lv2/float_wav.h"
#include "lv2/identity.h"
#include "tests/lv2/run_program.h"
#include "tests/support/noise.h"
#include "tests/support/scratch_space.h"

namespace sorvanta::testing {
namespace {

struct Lv2Preset {
    std::string label;
    std::map<std::string, float> values; // by port symbol
};

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, so each character is taken as
    // unsigned.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Asks the world for the resources of class Preset that are related to the plug-in, then reads
// each one's label and its port entries as pairs of symbol and value.
std::vector<Lv2Preset> BundlePresets()
{
    LilvWorld* world = Bundle::Get().World();
    LilvNode* presetClass = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#Preset");
    LilvNode* label = lilv_new_uri(world, "http://www.w3.org/2000/01/rdf-schema#label");
    LilvNode* port = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#port");
    LilvNode* symbol = lilv_new_uri(world, "http://lv2plug.in/ns/lv2core#symbol");
    LilvNode* value = lilv_new_uri(world, "http://lv2plug.in/ns/ext/presets#value");
    std::vector<Lv2Preset> presets;
    LilvNodes* related = lilv_plugin_get_related(Bundle::Get().Plugin(), presetClass);
    LILV_FOREACH (nodes, i, related) {
        const LilvNode* preset = lilv_nodes_get(related, i);
        // Loads the files the preset's description points to. Until then the world may know the
        // preset without its port values.
        lilv_world_load_resource(world, preset);
        Lv2Preset read;
        LilvNode* name = lilv_world_get(world, preset, label, nullptr);
        // A missing label becomes an empty string, and lilv_node_free accepts the null node.
        read.label = name ? lilv_node_as_string(name) : "";
        lilv_node_free(name);
        LilvNodes* ports = lilv_world_find_nodes(world, preset, port, nullptr);
        LILV_FOREACH (nodes, j, ports) {
            const LilvNode* entry = lilv_nodes_get(ports, j);
            LilvNode* s = lilv_world_get(world, entry, symbol, nullptr);
            LilvNode* v = lilv_world_get(world, entry, value, nullptr);
            // An entry without a symbol or a value is left out, which the test below can notice as
            // a wrong number of values. The key is copied into the map before its node is freed.
            if (s && v) read.values[lilv_node_as_string(s)] = lilv_node_as_float(v);
            lilv_node_free(s);
            lilv_node_free(v);
        }
        lilv_nodes_free(ports);
        presets.push_back(read);
    }
    lilv_nodes_free(related);
    for (LilvNode* node : {presetClass, label, port, symbol, value}) lilv_node_free(node);
    return presets;
}

struct PresetSource {
    const char* file;    // in examples/
    const char* section; // of an INI file; null for an XML file
    const char* label;   // of the bundle's preset (letter case aside)
};

TEST(Lv2Presets, AreTheBundledPresetFilesByNameAndSound)
{
    // Three sources for two presets: without letter case, wide and Wide are the same label, so the
    // first and the last are held against the same preset of the bundle.
    const PresetSource sources[] = {
        {"presets.ini", "Wide", "Wide"},
        {"presets.ini", "Wide left", "Wide left"},
        {"wide.xml", nullptr, "wide"}, // the INI's "Wide" has its values, so the bundle keeps one
    };
    const std::vector<Lv2Preset> presets = BundlePresets();
    EXPECT_EQ(presets.size(), 2u);

    ScratchDirectory scratch;
    const std::string in = scratch.File("in.wav");
    // One second of stereo at 48 kHz.
    const std::vector<double> noise = Noise(2 * 48000, 5);
    WriteFloatWav(in, {48000, std::vector<float>(noise.begin(), noise.end())});
    for (const PresetSource& source : sources) {
        SCOPED_TRACE(source.label);
        const auto preset = std::find_if(presets.begin(), presets.end(),
                                         [&](const Lv2Preset& p) { return Lower(p.label) == Lower(source.label); });
        ASSERT_NE(preset, presets.end()) << "no such preset in the bundle";
        // lv2apply uses a port's default for a symbol it is not given, so a missing value could
        // pass unnoticed without this check.
        ASSERT_EQ(preset->values.size(), lv2::kControlPorts.size());

        std::vector<std::string> lv2apply{"lv2apply", "-i", in, "-o", scratch.File("lv2.wav")};
        for (const auto& [symbol, value] : preset->values) {
            // std::to_string writes six decimals, so 80 is passed as 80.000000.
            lv2apply.insert(lv2apply.end(), {"-c", symbol, std::to_string(value)});
        }
        lv2apply.push_back(lv2::kPluginUri);
        const ProgramResult bundle = RunProgram(lv2apply, {std::string("LV2_PATH=") + SORVANTA_LV2_BUNDLE_PARENT});
        // An exit code of -1 also stands for a program that could not be started, and err then
        // says so.
        ASSERT_EQ(bundle.exitCode, 0) << bundle.err;

        std::vector<std::string> host{SORVANTA_HOST_EXECUTABLE, "--preset",
                                      std::string(SORVANTA_EXAMPLES_DIR) + "/" + source.file};
        // An XML source has no section, and its null pointer must not be made into a std::string.
        if (source.section != nullptr) host.insert(host.end(), {"--section", source.section});
        host.insert(host.end(), {"process", "--encoding", "float", "--quiet", in, scratch.File("host.wav")});
        const ProgramResult hosted = RunProgram(host);
        ASSERT_EQ(hosted.exitCode, 0) << hosted.err;

        const StereoFloats a = ReadFloatWav(scratch.File("lv2.wav"));
        const StereoFloats b = ReadFloatWav(scratch.File("host.wav"));
        // Equal sizes come first, as memcmp reads the length of a from both. Bytes are compared,
        // so 0.0 and -0.0 would differ.
        ASSERT_EQ(a.interleaved.size(), b.interleaved.size());
        EXPECT_EQ(std::memcmp(a.interleaved.data(), b.interleaved.data(), a.interleaved.size() * sizeof(float)), 0);
    }
}

} // namespace
} // namespace sorvanta::testing
