// Writes the bundle's Turtle files: the build runs it after every change
// to the parameter table, the ports or the bundled presets.
//
//   sorvanta_lv2_turtle BUNDLE_DIR BINARY_FILE MINOR MICRO VERSION [PRESET_FILE...]
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "lv2/bundle_presets.h"
#include "lv2/bundle_turtle.h"

namespace {

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error(path + ": cannot be written");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::cerr << "usage: " << argv[0] << " BUNDLE_DIR BINARY_FILE MINOR MICRO VERSION [PRESET_FILE...]\n";
        return 2;
    }
    try {
        using namespace sorvanta::lv2;
        const std::string bundle = argv[1];
        const BundleVersion version{std::atoi(argv[3]), std::atoi(argv[4]), argv[5]};
        const std::vector<BundlePreset> presets = ReadBundlePresets(std::vector<std::string>(argv + 6, argv + argc));
        WriteFile(bundle + "/manifest.ttl", ManifestTurtle(argv[2], presets));
        WriteFile(bundle + "/sorvanta.ttl", PluginTurtle(version));
        WriteFile(bundle + "/presets.ttl", PresetTurtle(presets));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
}
