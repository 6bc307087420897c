// The plug-in as a host sees it: loaded at run time and called only through
// its exports. The library comes from SORVANTA_PLUGIN, or else sits beside
// the test executable.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "include/sorvanta.h"
#include "platform/dynamic_library.h"
#include "host/stream/wave_format.h"
#include "platform/plugin_exports.h"

namespace sorvanta::testing {

// Every export, named as the plug-in names it.
using PluginExports = platform::PluginExports;

// Loaded once per test program; fails the calling test when the library or
// an export is missing.
const PluginExports& Plugin();

// A record made by Initialize with no store, freed at scope end.
class Effect {
public:
    Effect();
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    EffectSettings* get() const { return settings_; }

    // Opens a stream for `channels` at `rate`, returning OpenStream's result.
    int Open(std::uint32_t rate, std::uint16_t channels = 2);

private:
    EffectSettings* settings_ = nullptr;
};

} // namespace sorvanta::testing
