// CreateSettingsWindow: the window a host embeds to edit a running effect.
#include "include/sorvanta.h"
#include "module/export_guard.h"
#include "plugin/effect_settings.h"
#include "ui/settings_window.h"

extern "C" SORVANTA_API SorvantaWindow SORVANTA_CALL CreateSettingsWindow(SorvantaWindow parent,
                                                                          EffectSettings* settings)
{
    // The type is spelled out because nullptr alone would be deduced as std::nullptr_t, not as the
    // window handle. Of the record, only DryOut, ExVol and Delay reach the window.
    return sorvanta::GuardedExport<SorvantaWindow>(nullptr, [&] {
        return sorvanta::ui::CreateSettingsDialogWindow(
            parent, sorvanta::ui::SettingsRecord{settings->DryOut, settings->ExVol, settings->Delay});
    });
}
