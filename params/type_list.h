// The type list that drives a parameter read or write: type tokens
// separated by single spaces ("DWORD DWORD DWORD DWORD").
//
// Only the space (0x20) separates tokens, so n spaces in a row between two
// tokens give n - 1 empty tokens; a leading space gives an empty first
// token; a space at the very end ends the list. Every token, empty or
// unknown, takes one name and one pointer from the caller's lists.
//
// The walk reads the caller's text in place and never writes it, so a list
// of any length is walked whole.
#pragma once

#include <string_view>

namespace sorvanta {

enum class ValueType {
    Unsigned32,  // "UINT", "DWORD"
    Signed32,    // "INT"
    Float32,     // "FLOAT"
    Float64,     // "DOUBLE"
    String,      // "STRING": an XmlString
    Block,       // "LSS": an LssBlock
    None,        // any other token, the empty one included
};

// Letter case does not matter: "dword" and "Dword" are "DWORD".
ValueType TypeOfToken(std::string_view token) noexcept;

class TypeListCursor {
public:
    // A null list has no tokens.
    explicit TypeListCursor(const char* typeList) noexcept : rest_(typeList) {}

    // The next token, or false when the list has ended.
    bool Next(std::string_view& token) noexcept;

private:
    const char* rest_;  // null once the list has ended
};

} // namespace sorvanta
