// Who the LV2 plug-in is: the URIs it is known by. The name, maker and
// version are the project's own (sorvanta_identity.h).
#pragma once

namespace sorvanta::lv2 {

// Stable for as long as the ports keep their meaning: hosts store sessions
// and presets under it.
inline constexpr char kPluginUri[] = "http://quorlith.example/lv2/sorvanta";
// Presets of the bundle are kPluginUri + this + a name made of the preset's.
inline constexpr char kPresetUriPart[] = "#preset-";
inline constexpr char kMakerHomepage[] = "http://quorlith.example/";
inline constexpr char kLicenseUri[] = "http://quorlith.example/sorvanta/license";

} // namespace sorvanta::lv2
