// What a control port's value means to the mix.
#pragma once

#include <cstdint>

#include "include/sorvanta_parameters.h"

namespace sorvanta::lv2 {

// The whole number in the parameter's stored unit that a control port
// holds: rounded to the nearest (halves away from zero), clamped to the
// parameter's range; the creation default for NaN or an unconnected port.
// The audio thread: a few comparisons, no allocation.
std::int32_t HeldValue(const float* port, const ParameterInfo& parameter) noexcept;

} // namespace sorvanta::lv2
