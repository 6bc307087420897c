/*
 * Splits a type list at single spaces and maps each token to a value type. TypeListCursor hands
 * out views into the caller's text, which must therefore outlive them, and TypeOfToken looks a
 * token up in a small table.
 */
#include "params/type_list.h"

#include <cstring>

#include "platform/ascii_case.h"

namespace sorvanta {

ValueType TypeOfToken(std::string_view token) noexcept
{
    struct Known {
        std::string_view name;
        ValueType type;
    };
    static constexpr Known kKnown[] = {
        {"uint", ValueType::Unsigned32}, {"dword", ValueType::Unsigned32}, {"int", ValueType::Signed32},
        {"float", ValueType::Float32},   {"double", ValueType::Float64},   {"string", ValueType::String},
        {"lss", ValueType::Block},
    };
    for (const Known& known : kKnown) {
        if (platform::EqualIgnoringAsciiCase(token, known.name)) return known.type;
    }
    return ValueType::None;
}

bool TypeListCursor::Next(std::string_view& token) noexcept
{
    // Covers a null list, an empty one and a trailing space: "INT " gives "INT", then false.
    // Further calls keep returning false.
    if (rest_ == nullptr || *rest_ == '\0') {
        rest_ = nullptr;
        return false;
    }
    const char* space = std::strchr(rest_, ' ');
    if (space == nullptr) {
        token = std::string_view(rest_);
        rest_ = nullptr;
    } else {
        token = std::string_view(rest_, static_cast<std::size_t>(space - rest_));
        rest_ = space + 1;
    }
    return true;
}

} // namespace sorvanta
