// Native build: stand-ins for the functions the C library lacks, and
// guards where it reads more than the Windows runtime does.
#include "nodes/text_conversions.h"

#include <cstdio>
#include <cstdlib>

namespace sorvanta {
namespace {

int FoldAsciiCase(unsigned char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

bool IsCSpace(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

} // namespace

int CompareNoCase(const char* left, const char* right) noexcept
{
    for (;; ++left, ++right) {
        const int l = FoldAsciiCase(static_cast<unsigned char>(*left));
        const int r = FoldAsciiCase(static_cast<unsigned char>(*right));
        if (l != r || l == 0) {
            return l - r;
        }
    }
}

NumberText DecimalText(std::int32_t value) noexcept
{
    char reversed[12];
    int count = 0;
    // Unsigned, so that the most negative value has a magnitude too.
    std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    NumberText text{};
    int at = 0;
    if (value < 0) {
        text.chars[at++] = '-';
    }
    while (count > 0) {
        text.chars[at++] = reversed[--count];
    }
    return text;
}

NumberText GeneralText(double value) noexcept
{
    NumberText text{};
    std::snprintf(text.chars, sizeof text.chars, "%g", value);
    return text;
}

std::int32_t ParseInt(const char* text) noexcept
{
    return std::atoi(text);
}

double ParseDouble(const char* text) noexcept
{
    // The C library's strtod also reads hexadecimal and "inf"/"nan" texts,
    // which the Windows runtime reads as no number (or as the leading 0).
    const char* at = text;
    while (IsCSpace(*at)) {
        ++at;
    }
    const bool negative = *at == '-';
    if (*at == '+' || *at == '-') {
        ++at;
    }
    if (!IsDigit(*at) && !(*at == '.' && IsDigit(at[1]))) {
        return 0.0;
    }
    if (at[0] == '0' && (at[1] == 'x' || at[1] == 'X')) {
        return negative ? -0.0 : 0.0;
    }
    return std::strtod(text, nullptr);
}

} // namespace sorvanta
