// Initialize: a new record from a stored preset.
#include "effect_settings.h"
#include "include/sorvanta.h"
#include "module/export_guard.h"
#include "params/parameter_store.h"
#include "parameters.h"

// Host thread. Allocates. A preset missing from the store, or no store at all
// (all three store arguments null), gives the creation defaults.
extern "C" SORVANTA_API int SORVANTA_CALL Initialize(const char* iniFile, const char* sectionOrSubKey,
                                                     SorvantaKey parentKey, EffectSettings** settings)
{
    return sorvanta::GuardedExport(0, [&] {
        *settings = nullptr;
        sorvanta::ParameterSet values = sorvanta::kCreationDefaults;
        sorvanta::ReadParameters(iniFile, sectionOrSubKey, parentKey, nullptr, sorvanta::ParameterNames,
                                 sorvanta::ParameterTypes, &values.dryOut, &values.exVol, &values.delay,
                                 &values.facFading);
        *settings = sorvanta::SettingsFromParameters(values).release();
        return *settings != nullptr ? 1 : 0;
    });
}
