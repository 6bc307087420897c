// The registry store: one untyped (REG_NONE) value per parameter in a
// sub-key, named after the parameter and holding the variable's bytes as
// they lie in memory: 4 for "UINT", "DWORD", "INT" and "FLOAT", 8 for
// "DOUBLE", a "STRING"'s characters (no terminator) and an "LSS" block's
// data bytes. Tokens that name no type store and read nothing.
//
// Reading ignores the stored type, so a REG_DWORD value set by another
// program reads like ours. A number stored in fewer bytes than its
// variable replaces only that many leading bytes; one stored in more
// leaves the variable unchanged. A missing value leaves the variable
// unchanged, except that a block then becomes size 0 and null data.
#pragma once

#include "include/sorvanta.h"
#include "params/value_store.h"

namespace sorvanta {

class RegistryStore final : public ValueStore {
public:
    enum class Access { Read, Write };

    // Opens the sub-key for reading, or opens or creates it (with the keys
    // on its path) for writing; closed again by the destructor.
    RegistryStore(SorvantaKey parent, const char* subKey, Access access) noexcept;
    ~RegistryStore() override;
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    bool IsOpen() const noexcept { return open_; }

    void Read(const ValueEntry& entry) noexcept override;
    bool Write(const ValueEntry& entry) noexcept override;

private:
    SorvantaKey key_ = nullptr;
    bool open_ = false;
};

} // namespace sorvanta
