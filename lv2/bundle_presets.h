// The bundled INI and XML presets as the plug-in itself reads them, for the
// bundle's LV2 presets. Build time only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lv2/ports.h"

namespace sorvanta::lv2 {

struct BundlePreset {
    std::string name;                                   // the INI section's, or the XML file's name without ".xml"
    std::array<std::int32_t, kControlPorts.size()> values; // per control port, in the stored unit
};

// Every section of each ".ini" file and each ".xml" file, in the order
// given, loaded through the plug-in's own Initialize and InitializeXml and
// read back from the record. Names match without regard to letter case, as
// INI sections do, and the first of equal names wins; a later one with
// other values, a value outside its control's range or a file that cannot
// be read throws std::runtime_error naming the file.
std::vector<BundlePreset> ReadBundlePresets(const std::vector<std::string>& files);

} // namespace sorvanta::lv2
