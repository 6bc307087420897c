// Who the plug-in says it is, from the identity the build generates out of
// the project's version; the version resource carries the same.
#pragma once

#include <cstdint>

#include "sorvanta_identity.h"

namespace sorvanta {

inline constexpr char kDisplayName[] = SORVANTA_DISPLAY_NAME;
inline constexpr char kMakerName[] = SORVANTA_MAKER_NAME;
inline constexpr std::uint32_t kVersionWord = SORVANTA_VERSION_WORD;

} // namespace sorvanta
