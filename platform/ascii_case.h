// Names in presets (type tokens, profile sections and keys, registry keys
// and values) match without regard to ASCII letter case, as the platform
// compares them; other bytes must be equal.
#pragma once

#include <cstddef>
#include <string_view>

namespace sorvanta::platform {

constexpr char FoldAsciiCase(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualIgnoringAsciiCase(std::string_view left, std::string_view right) noexcept
{
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (FoldAsciiCase(left[i]) != FoldAsciiCase(right[i])) return false;
    }
    return true;
}

} // namespace sorvanta::platform
