// The runtime library's text functions that the tree's contract is written
// in: case-blind name comparison, integer and floating-point texts. The
// Windows build calls the runtime DLL that the host shares, so both sides
// compare and convert identically; the native build has stand-ins that
// behave the same for everything this module writes or reads.
#pragma once

#include <cstdint>

namespace sorvanta {

// Like _stricmp: compares as NUL-terminated texts, folding ASCII letters to
// lower case; negative, zero or positive.
int CompareNoCase(const char* left, const char* right) noexcept;

inline bool EqualNoCase(const char* left, const char* right) noexcept
{
    return CompareNoCase(left, right) == 0;
}

struct NumberText {
    char chars[32];
};

// Like _itoa with radix 10: "-5", "0", "-2147483648".
NumberText DecimalText(std::int32_t value) noexcept;

// Like sprintf's "%g": six significant digits, trailing zeros removed. The
// exponent's spelling and the texts of infinities and NaNs are the
// runtime's own ("1e+020" on the Windows build, "1e+20" natively).
NumberText GeneralText(double value) noexcept;

// Like atoi: optional white space, optional sign, decimal digits up to the
// first other character; 0 when nothing is readable.
std::int32_t ParseInt(const char* text) noexcept;

// Like atof: the decimal floating-point number at the start of the text,
// after optional white space; 0.0 when nothing is readable. Hexadecimal
// texts and names like "inf" are not numbers here and read as 0.0 (or
// as the 0 in front of the x).
double ParseDouble(const char* text) noexcept;

} // namespace sorvanta
