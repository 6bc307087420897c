// The settings window's logic: it loads the record into three sliders,
// keeps four value labels in step with the sliders, and stores the sliders
// back into the record, telling the parent, when a slider move is complete.
// It knows the window only as a SettingsView, so it runs without one in the
// tests.
//
// Everything runs on the window's thread. The record must outlive the
// dialog.
#pragma once

#include <string>

#include "ui/settings_record.h"
#include "ui/settings_view.h"

namespace sorvanta::ui {

// Trackbar notification codes that end an interaction.
inline constexpr int kThumbPosition = 4; // TB_THUMBPOSITION: the thumb was let go
inline constexpr int kEndTrack = 8;      // TB_ENDTRACK: a key or mouse action ended

class SettingsDialog {
public:
    SettingsDialog(SettingsRecord record, SettingsView& view) noexcept : m_settings(record), m_view(view) {}

    // The window and its controls exist; fills them from the record. Posts
    // nothing, but rewrites DryOut and ExVol as the whole percentages shown.
    void OnInitDialog();
    // Any horizontal scroll code from any of the three sliders.
    void OnHScroll(int code);

private:
    void ExchangeToControls();
    void ExchangeToVariables();
    void LoadFromSettings();
    void SetSliderRanges();
    void StoreToSettings(bool notify);
    void UpdateLabels();
    void NotifyParent();

    bool m_bInitializing = false; // suppresses the parent's notification
    SettingsRecord m_settings;
    SettingsView& m_view;
    // What the controls show, as the exchanges copy it to and fro.
    int m_nDelay = 0; // milliseconds
    int m_nDry = 0;   // percent
    int m_nExVol = 0; // percent
    std::string m_strDry;
    std::string m_strExVol;
    std::string m_strDelayLeft;
    std::string m_strDelayRight;
};

} // namespace sorvanta::ui
