// The plug-in's ports, by index: stereo audio in and out, then one control
// for each adjustable parameter of the parameter table, in its order.
#pragma once

#include <array>
#include <cstdint>

#include "include/sorvanta_parameters.h"

namespace sorvanta::lv2 {

enum PortIndex : std::uint32_t {
    kLeftIn = 0,
    kRightIn = 1,
    kLeftOut = 2,
    kRightOut = 3,
    kDryOutPort = 4,
    kExVolPort = 5,
    kDelayPort = 6,
    kPortCount = 7,
};

struct AudioPortSpec {
    PortIndex index;
    bool input;
    const char* symbol;
    const char* name;
};

inline constexpr std::array<AudioPortSpec, 4> kAudioPorts{{
    {kLeftIn, true, "in_left", "Left in"},
    {kRightIn, true, "in_right", "Right in"},
    {kLeftOut, false, "out_left", "Left out"},
    {kRightOut, false, "out_right", "Right out"},
}};

struct ControlPortSpec {
    PortIndex index;
    ParameterIndex parameter; // its row of kParameterTable
};

inline constexpr std::array<ControlPortSpec, 3> kControlPorts{{
    {kDryOutPort, kDryOutIndex},
    {kExVolPort, kExVolIndex},
    {kDelayPort, kDelayIndex},
}};

} // namespace sorvanta::lv2
