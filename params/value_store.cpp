/*
 * Builds a block's two key names, clearing both if either allocation fails, so that Usable() needs
 * to test only one.
 */
#include "params/value_store.h"

#include <new>

namespace sorvanta {

BlockEntryNames::BlockEntryNames(const char* name) noexcept
{
    try {
        size = std::string("SIZE_LSS_") + name;
        data = std::string("DATA_LSS_") + name;
    } catch (const std::bad_alloc&) {
        size.clear();
        data.clear();
    }
}

} // namespace sorvanta
