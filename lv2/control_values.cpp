#include "lv2/control_values.h"

#include <algorithm>
#include <cmath>

namespace sorvanta::lv2 {

std::int32_t HeldValue(const float* port, const ParameterInfo& parameter) noexcept
{
    if (port == nullptr) return parameter.creationDefault;
    const float value = *port;
    if (std::isnan(value)) return parameter.creationDefault;
    // Clamped first, so infinities and huge values convert without overflow.
    const double clamped = std::clamp<double>(value, parameter.minimum, parameter.maximum);
    return static_cast<std::int32_t>(std::round(clamped));
}

} // namespace sorvanta::lv2
