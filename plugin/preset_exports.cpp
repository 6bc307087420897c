// Initialize, InitializeXml, LoadPreset, SavePreset and SavePresetXml: the
// four parameters between a record and a store, with the store arguments
// handed to the reader and writer unchanged.
#include "include/sorvanta.h"
#include "module/export_guard.h"
#include "nodes/xml_node.h"
#include "params/parameter_store.h"
#include "plugin/effect_settings.h"
#include "plugin/parameters.h"

namespace {

using sorvanta::ParameterNames;
using sorvanta::ParameterSet;
using sorvanta::ParameterTypes;

// The store's values over `defaults`: a value the store lacks keeps its
// default.
ParameterSet ReadPreset(const ParameterSet& defaults, const char* iniFile, const char* sectionOrSubKey,
                        SorvantaKey parentKey, XmlNode* node) noexcept
{
    // Start from a filled copy, because the reader writes through these addresses and reports
    // nothing that is used here: an empty store simply yields `defaults`.
    ParameterSet values = defaults;
    sorvanta::ReadParameters(iniFile, sectionOrSubKey, parentKey, node, ParameterNames.data(), ParameterTypes,
                             &values.dryOut, &values.exVol, &values.delay, &values.facFading);
    return values;
}

// Shared by Initialize and InitializeXml. `*settings` is cleared before anything is read, so no
// stale pointer is left behind when no record can be made; on success the caller owns the new
// record and must give it back through Free.
int CreateFromPreset(const char* iniFile, const char* sectionOrSubKey, SorvantaKey parentKey, XmlNode* node,
                     EffectSettings** settings) noexcept
{
    *settings = nullptr;
    const ParameterSet values =
        ReadPreset(sorvanta::kCreationDefaults, iniFile, sectionOrSubKey, parentKey, node);
    *settings = sorvanta::SettingsFromParameters(values).release();
    // Ownership is already released, so a null pointer here is the only sign that no record was
    // made.
    return *settings != nullptr ? 1 : 0;
}

// Passes on the writer's own result and leaves the record as it was: the writer gets the addresses
// of a local copy of the four values.
int SaveToPreset(const EffectSettings& settings, const char* iniFile, const char* sectionOrSubKey,
                 SorvantaKey parentKey, XmlNode* node) noexcept
{
    ParameterSet values = sorvanta::ParametersFromSettings(settings);
    return sorvanta::WriteParameters(iniFile, sectionOrSubKey, parentKey, node, ParameterNames.data(), ParameterTypes,
                                     &values.dryOut, &values.exVol, &values.delay, &values.facFading);
}

} // namespace

extern "C" SORVANTA_API int SORVANTA_CALL Initialize(const char* iniFile, const char* sectionOrSubKey,
                                                     SorvantaKey parentKey, EffectSettings** settings)
{
    return sorvanta::GuardedExport(
        0, [&] { return CreateFromPreset(iniFile, sectionOrSubKey, parentKey, nullptr, settings); });
}

extern "C" SORVANTA_API int SORVANTA_CALL InitializeXml(XmlNode* node, EffectSettings** settings)
{
    return sorvanta::GuardedExport(0, [&] { return CreateFromPreset(nullptr, nullptr, nullptr, node, settings); });
}

// Changes an existing record, where Initialize makes a new one, and starts from kLoadDefaults
// instead of kCreationDefaults. A value missing from the store therefore takes the load default;
// it does not stay at what the record held before.
extern "C" SORVANTA_API int SORVANTA_CALL LoadPreset(const char* iniFile, const char* sectionOrSubKey,
                                                     SorvantaKey parentKey, EffectSettings* settings)
{
    return sorvanta::GuardedExport(0, [&] {
        sorvanta::ApplyParameters(*settings,
                                  ReadPreset(sorvanta::kLoadDefaults, iniFile, sectionOrSubKey, parentKey, nullptr));
        // Reached even when the store held none of the four, so 1 does not mean that a preset was
        // found.
        return 1;
    });
}

extern "C" SORVANTA_API int SORVANTA_CALL SavePreset(const char* iniFile, const char* sectionOrSubKey,
                                                     SorvantaKey parentKey, const EffectSettings* settings)
{
    return sorvanta::GuardedExport(
        0, [&] { return SaveToPreset(*settings, iniFile, sectionOrSubKey, parentKey, nullptr); });
}

extern "C" SORVANTA_API int SORVANTA_CALL SavePresetXml(XmlNode* node, const EffectSettings* settings)
{
    // No file, section or key: the node alone names the store.
    return sorvanta::GuardedExport(0, [&] { return SaveToPreset(*settings, nullptr, nullptr, nullptr, node); });
}
