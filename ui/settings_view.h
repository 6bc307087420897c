// What the settings dialog's logic needs from its window: three sliders,
// four value labels and a way to tell the parent window. The Win32 binding
// implements it over the real controls, the tests over plain values.
#pragma once

#include <string>

#include "ui/slider_mapping.h"

namespace sorvanta::ui {

enum class Slider { Dry, ExVol, Delay };
enum class Label { Dry, ExVol, DelayLeft, DelayRight };

class SettingsView {
public:
    virtual ~SettingsView() = default;

    virtual void SetRange(Slider slider, SliderRange range) = 0;
    // The control clamps the position into its range, as a trackbar does.
    virtual void SetPosition(Slider slider, int position) = 0;
    virtual int Position(Slider slider) const = 0;
    virtual void SetText(Label label, const std::string& text) = 0;
    // Queues the "settings changed" notification for the parent window.
    virtual void NotifyParent() = 0;
};

} // namespace sorvanta::ui
