// Who the plug-in says it is. The version resource (version.rc) carries the
// same names and the file version 1.0.3.0, whose low half is the version
// word.
#pragma once

#include <cstdint>

namespace sorvanta {

inline constexpr char kDisplayName[] = "Sorvanta";
inline constexpr char kMakerName[] = "Quorlith";
inline constexpr std::uint32_t kVersionWord = 0x00030000; // 3 in the high half, 0 in the low

} // namespace sorvanta
