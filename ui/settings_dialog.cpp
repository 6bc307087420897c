#include "ui/settings_dialog.h"

#include <utility>

namespace sorvanta::ui {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

} // namespace

void SettingsDialog::OnInitDialog()
{
    // The controls start from blank values, whatever the template says.
    ExchangeToControls();
    m_bInitializing = true;
    LoadFromSettings();
    SetSliderRanges();
    // Takes back the integers as loaded, not the clamped positions: a value
    // beyond a slider's range stays in the record until the user moves a
    // slider.
    StoreToSettings(true);
    UpdateLabels();
    m_bInitializing = false;
}

void SettingsDialog::OnHScroll(int code)
{
    UpdateLabels();
    // Only a completed move reaches the record and the parent; both codes
    // count, so a move closed by both stores and notifies twice.
    if (code == kThumbPosition || code == kEndTrack) StoreToSettings(true);
}

void SettingsDialog::ExchangeToControls()
{
    m_view.SetPosition(Slider::Delay, m_nDelay);
    m_view.SetPosition(Slider::Dry, m_nDry);
    m_view.SetPosition(Slider::ExVol, m_nExVol);
    m_view.SetText(Label::Dry, m_strDry);
    m_view.SetText(Label::ExVol, m_strExVol);
    m_view.SetText(Label::DelayLeft, m_strDelayLeft);
    m_view.SetText(Label::DelayRight, m_strDelayRight);
}

// The labels are only ever written, so only the positions come back.
void SettingsDialog::ExchangeToVariables()
{
    m_nDelay = m_view.Position(Slider::Delay);
    m_nDry = m_view.Position(Slider::Dry);
    m_nExVol = m_view.Position(Slider::ExVol);
}

void SettingsDialog::LoadFromSettings()
{
    m_nDelay = m_settings.delay.load(kRelaxed);
    m_nDry = PositionFromFactor(m_settings.dryOut.load(kRelaxed));
    m_nExVol = PositionFromFactor(m_settings.exVol.load(kRelaxed));
    ExchangeToControls();
}

void SettingsDialog::SetSliderRanges()
{
    m_view.SetRange(Slider::Dry, kPercentRange);
    m_view.SetRange(Slider::ExVol, kPercentRange);
    m_view.SetRange(Slider::Delay, kDelayRange);
    ExchangeToControls();
}

// From the integers as they stand; the controls are not read first.
void SettingsDialog::StoreToSettings(bool notify)
{
    m_settings.dryOut.store(FactorFromPosition(m_nDry), kRelaxed);
    m_settings.exVol.store(FactorFromPosition(m_nExVol), kRelaxed);
    m_settings.delay.store(m_nDelay, kRelaxed);
    if (notify) NotifyParent();
}

void SettingsDialog::UpdateLabels()
{
    ExchangeToVariables();
    m_strDry = PercentLabel(m_nDry);
    m_strExVol = PercentLabel(m_nExVol);
    DelayLabels delay = DelayLabelsFor(m_nDelay);
    m_strDelayLeft = std::move(delay.left);
    m_strDelayRight = std::move(delay.right);
    ExchangeToControls();
}

void SettingsDialog::NotifyParent()
{
    if (!m_bInitializing) m_view.NotifyParent();
}

} // namespace sorvanta::ui
