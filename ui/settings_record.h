// The part of an effect record that the settings window edits. FacFading is
// left out on purpose: the window must never touch it.
#pragma once

#include <atomic>
#include <cstdint>

namespace sorvanta::ui {

// The processing thread reads these fields for every sample while the
// window writes them, so each is an atomic written whole.
struct SettingsRecord {
    std::atomic<double>& dryOut;        // factor, 1.0 = 100 %
    std::atomic<double>& exVol;         // factor, 1.0 = 100 %
    std::atomic<std::int32_t>& delay;   // milliseconds, signed
};

} // namespace sorvanta::ui
