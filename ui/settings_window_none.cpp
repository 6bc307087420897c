// The native build has no window system to embed a window in.
#include "ui/settings_window.h"

namespace sorvanta::ui {

SorvantaWindow CreateSettingsDialogWindow(SorvantaWindow /*parent*/, SettingsRecord /*record*/) { return nullptr; }

} // namespace sorvanta::ui
