/*
 * Picks at most one store per call and runs the caller's variadic pointers through it. ReadAll and
 * WriteAll give the names, type list and pointers to ForEachEntry, whose callback hands each entry
 * to the store. The store is a local of its branch, so it is destroyed before va_end. The pointers
 * are walked once and not restarted.
 */
#include "params/parameter_store.h"

#include <cstdarg>

#include "params/node_store.h"
#include "params/profile_store.h"
#include "params/registry_store.h"

namespace sorvanta {
namespace {

void ReadAll(ValueStore& store, const char* const* names, const char* typeList, std::va_list& pointers) noexcept
{
    ForEachEntry(names, typeList, pointers, [&](const ValueEntry& entry) { store.Read(entry); });
}

std::int32_t WriteAll(ValueStore& store, const char* const* names, const char* typeList,
                      std::va_list& pointers) noexcept
{
    // The flag is only ever lowered, so a later success cannot hide an earlier failure.
    bool allStored = true;
    ForEachEntry(names, typeList, pointers, [&](const ValueEntry& entry) {
        if (!store.Write(entry)) allStored = false;
    });
    return allStored ? 1 : 0;
}

} // namespace

void ReadParameters(const char* iniFile, const char* sectionOrSubKey, SorvantaKey parentKey, XmlNode* node,
                    const char* const* names, const char* typeList, ...) noexcept
{
    std::va_list pointers;
    va_start(pointers, typeList);
    if (node != nullptr) {
        NodeStore store(*node);
        ReadAll(store, names, typeList, pointers);
    } else if (parentKey != nullptr) {
        RegistryStore store(parentKey, sectionOrSubKey, RegistryStore::Access::Read);
        // When the key is not open the pointers stay unread, and the caller's defaults stand.
        if (store.IsOpen()) ReadAll(store, names, typeList, pointers);
    } else if (iniFile != nullptr) {
        ProfileStore store(iniFile, sectionOrSubKey);
        ReadAll(store, names, typeList, pointers);
    }
    va_end(pointers);
}

std::int32_t WriteParameters(const char* iniFile, const char* sectionOrSubKey, SorvantaKey parentKey,
                             XmlNode* node, const char* const* names, const char* typeList, ...) noexcept
{
    std::va_list pointers;
    va_start(pointers, typeList);
    // Stays 1 when no branch below runs.
    std::int32_t result = 1;
    if (node != nullptr) {
        NodeStore store(*node);
        result = WriteAll(store, names, typeList, pointers);
    } else if (parentKey != nullptr) {
        RegistryStore store(parentKey, sectionOrSubKey, RegistryStore::Access::Write);
        result = store.IsOpen() ? WriteAll(store, names, typeList, pointers) : 0;
    } else if (iniFile != nullptr) {
        ProfileStore store(iniFile, sectionOrSubKey);
        result = WriteAll(store, names, typeList, pointers);
    }
    // The branches set `result` instead of returning, because va_end has to run on every path
    // after va_start.
    va_end(pointers);
    return result;
}

} // namespace sorvanta
