// The settings window as a real window: template 8000 bound to a
// SettingsDialog. Only the Windows build has one.
#pragma once

#include "include/sorvanta.h"
#include "ui/settings_record.h"

namespace sorvanta::ui {

// Creates the window, hidden, as a child of `parent`, editing `record`.
// Returns its handle, or null when no window was created (always on the
// native build). Must run inside the module-state switch: the template is
// taken from the current module's resources. The window deletes its dialog
// object when it is destroyed.
SorvantaWindow CreateSettingsDialogWindow(SorvantaWindow parent, SettingsRecord record);

} // namespace sorvanta::ui
