// Sorvanta's four parameters, written down once.
//
// Everything that names, explains, bounds or defaults a parameter reads it
// from this table: the plug-in's stored keys and defaults, the settings
// window's slider ranges, the command-line host's options and help, the man
// page and the LV2 description. C++ only; the C interface is sorvanta.h.
//
// The order is the stored order everywhere: DryOut, ExVol, Delay, FacFading.
#ifndef SORVANTA_PARAMETERS_H
#define SORVANTA_PARAMETERS_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace sorvanta {

enum class ParameterUnit {
    Percent,      // stored whole percent; the record holds percent × 0.01
    Milliseconds, // stored as the 32 bits of a signed whole number
};

struct ParameterInfo {
    const char* key;      // the stored name, as presets spell it ("DryOut")
    const char* symbol;   // a lower-case identifier for other plug-in standards ("dry_out")
    const char* option;   // the host's long option, or null where none sets it
    const char* label;    // a short name for a person ("Dry level")
    ParameterUnit unit;
    // A record created from a store (Initialize, InitializeXml) starts from
    // creationDefault; a store loaded into a record (LoadPreset) from
    // loadDefault. Both in the stored unit.
    std::int32_t creationDefault;
    std::int32_t loadDefault;
    // What the settings window's slider and the host's option accept, in the
    // stored unit. Stored presets may hold anything; these bound only what a
    // person sets. Equal ends mean nothing but a preset sets it.
    std::int32_t minimum;
    std::int32_t maximum;
    const char* help; // one sentence: what it does
};

inline constexpr std::size_t kParameterCount = 4;

enum ParameterIndex : std::size_t {
    kDryOutIndex = 0,
    kExVolIndex = 1,
    kDelayIndex = 2,
    kFacFadingIndex = 3,
};

inline constexpr std::array<ParameterInfo, kParameterCount> kParameterTable{{
    {"DryOut", "dry_out", "--dry-out", "Dry level", ParameterUnit::Percent, 100, 50, 0, 100,
     "the level of the dry mono sum"},
    {"ExVol", "ex_vol", "--ex-vol", "Delayed share", ParameterUnit::Percent, 80, 80, 0, 100,
     "the share of the delayed sum in the delayed channel"},
    {"Delay", "delay", "--delay", "Delay", ParameterUnit::Milliseconds, 6, 6, -250, 250,
     "the delay; its sign picks the delayed channel (+ right, - left)"},
    {"FacFading", "fac_fading", nullptr, "Fading factor", ParameterUnit::Percent, 90, 90, 0, 0,
     "stored with presets; does not change the sound"},
}};

// "%" or "ms", as labels and messages show the unit.
constexpr const char* UnitSymbol(ParameterUnit unit) noexcept
{
    return unit == ParameterUnit::Percent ? "%" : "ms";
}

// Whether a person can set it (a slider, an option, a control port).
constexpr bool IsAdjustable(const ParameterInfo& parameter) noexcept
{
    return parameter.minimum < parameter.maximum;
}

} // namespace sorvanta

#endif
