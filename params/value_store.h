// One store of named, typed values, as the reader and the writer see it:
// each type token of the list becomes one entry, handled in list order.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "params/type_list.h"

namespace sorvanta {

struct ValueEntry {
    ValueType type;
    const char* name;  // as the caller named it
    void* variable;    // the caller's pointer for this token
};

// The caller's variable of an entry, as the type its token names.
template <typename T>
T& VariableOf(const ValueEntry& entry) noexcept
{
    return *static_cast<T*>(entry.variable);
}

class ValueStore {
public:
    virtual ~ValueStore() = default;
    // A value that the store lacks leaves the variable as it was, except
    // where a store says otherwise.
    virtual void Read(const ValueEntry& entry) noexcept = 0;
    // False when the value could not be stored for lack of memory; every
    // other failure of a single write goes unreported.
    virtual bool Write(const ValueEntry& entry) noexcept = 0;
};

// Pairs each token of `typeList` with the next name and the next pointer
// of `pointers` (one per token, whatever the token) and hands the entry on.
template <typename Visit>
void ForEachEntry(const char* const* names, const char* typeList, std::va_list& pointers, Visit&& visit)
{
    TypeListCursor cursor(typeList);
    std::string_view token;
    for (std::size_t index = 0; cursor.Next(token); ++index) {
        void* variable = va_arg(pointers, void*);
        visit(ValueEntry{TypeOfToken(token), names[index], variable});
    }
}

// The two entry names under which a block is kept: "SIZE_LSS_" + name holds
// its size, "DATA_LSS_" + name its bytes. Empty names when memory runs out.
struct BlockEntryNames {
    std::string size;
    std::string data;

    explicit BlockEntryNames(const char* name) noexcept;
    bool Usable() const noexcept { return !size.empty(); }
};

} // namespace sorvanta
