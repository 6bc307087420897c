// The profile store: keys of one section of an INI file, each holding its
// value as text. Integers are signed decimal ("%d", so 4294967295 is -1),
// floating-point values six significant digits ("%g"), a "STRING" (an
// XmlString) its characters, written whole whatever their length and read
// back up to 1023 characters. An "LSS" block is "SIZE_LSS_" + name with its
// size and "DATA_LSS_" + name with its bytes in the platform's struct form.
#pragma once

#include "params/value_store.h"

namespace sorvanta {

class ProfileStore final : public ValueStore {
public:
    ProfileStore(const char* file, const char* section) noexcept : file_(file), section_(section) {}

    // A missing key leaves an integer as it was, passes a floating-point
    // value through its six-digit text, and empties a string. A block gets
    // the stored size (0 when missing) and a new zeroed buffer of that size,
    // left zero when the bytes are missing or stored with another size; a
    // size that cannot be allocated gives size 0 and null data.
    void Read(const ValueEntry& entry) noexcept override;
    bool Write(const ValueEntry& entry) noexcept override;

private:
    const char* file_;
    const char* section_;
};

} // namespace sorvanta
