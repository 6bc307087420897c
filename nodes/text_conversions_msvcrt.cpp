// Windows build: straight to the runtime DLL that the host shares.
#include "nodes/text_conversions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sorvanta {

int CompareNoCase(const char* left, const char* right) noexcept
{
    return _stricmp(left, right);
}

NumberText DecimalText(std::int32_t value) noexcept
{
    NumberText text{};
    _itoa(value, text.chars, 10);
    return text;
}

NumberText GeneralText(double value) noexcept
{
    // _snprintf is the runtime DLL's formatter. The C++ headers route
    // sprintf to the compiler's own formatter instead, whose exponents
    // differ ("1e+20" against the runtime's "1e+020").
    NumberText text{};
    _snprintf(text.chars, sizeof text.chars - 1, "%g", value);
    return text;
}

std::int32_t ParseInt(const char* text) noexcept
{
    return std::atoi(text);
}

double ParseDouble(const char* text) noexcept
{
    return std::atof(text);
}

} // namespace sorvanta
