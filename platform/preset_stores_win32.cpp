// Windows build: the platform's registry and profile functions themselves.
#include "platform/preset_stores.h"

#include <windows.h>

// The handles are converted by reinterpret_cast in both directions, which keeps their value only
// if neither type is narrower.
static_assert(sizeof(SorvantaKey) == sizeof(HKEY));

namespace sorvanta::platform {
namespace {

HKEY Native(SorvantaKey key) noexcept
{
    return reinterpret_cast<HKEY>(key);
}

// Must run directly after the write it judges, because it reads the thread's last error and
// another API call could replace that.
ProfileWrite WriteOutcome(BOOL written) noexcept
{
    if (written) return ProfileWrite::Written;
    return IsOutOfMemory(static_cast<long>(GetLastError())) ? ProfileWrite::OutOfMemory : ProfileWrite::Failed;
}

} // namespace

long OpenRegistryKey(SorvantaKey parent, const char* subKey, SorvantaKey* key) noexcept
{
    // Starts as null so that a failed open hands back a null key and not an indeterminate one.
    HKEY opened = nullptr;
    const LONG result = RegOpenKeyExA(Native(parent), subKey, 0, KEY_READ, &opened);
    *key = reinterpret_cast<SorvantaKey>(opened);
    return result;
}

long CreateRegistryKey(SorvantaKey parent, const char* subKey, SorvantaKey* key) noexcept
{
    HKEY opened = nullptr;
    // The disposition is not asked for, so callers cannot tell a new key from an existing one.
    // KEY_WRITE does not include the right to query values.
    const LONG result = RegCreateKeyExA(Native(parent), subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                        nullptr, &opened, nullptr);
    *key = reinterpret_cast<SorvantaKey>(opened);
    return result;
}

long QueryRegistryValue(SorvantaKey key, const char* name, void* data, std::uint32_t* byteCount) noexcept
{
    // DWORD and std::uint32_t are distinct types, hence the local copy. It is copied back on
    // failure too, so the caller learns the needed size when the value did not fit.
    DWORD count = *byteCount;
    const LONG result = RegQueryValueExA(Native(key), name, nullptr, nullptr, static_cast<BYTE*>(data), &count);
    *byteCount = count;
    return result;
}

long SetRegistryValue(SorvantaKey key, const char* name, const void* data, std::uint32_t byteCount) noexcept
{
    return RegSetValueExA(Native(key), name, 0, REG_NONE, static_cast<const BYTE*>(data), byteCount);
}

void CloseRegistryKey(SorvantaKey key) noexcept
{
    RegCloseKey(Native(key));
}

// Serves registry results and GetLastError() values alike, since both use the system error codes.
bool IsOutOfMemory(long code) noexcept
{
    return code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY;
}

std::uint32_t ReadProfileInt(const char* file, const char* section, const char* key,
                             std::int32_t defaultValue) noexcept
{
    return GetPrivateProfileIntA(section, key, defaultValue, file);
}

std::size_t ReadProfileString(const char* file, const char* section, const char* key, const char* defaultText,
                              char* buffer, std::size_t capacity) noexcept
{
    // The count leaves out the terminator: with a capacity of 1024, a longer text returns 1023.
    return GetPrivateProfileStringA(section, key, defaultText, buffer, static_cast<DWORD>(capacity), file);
}

bool ReadProfileStruct(const char* file, const char* section, const char* key, void* data,
                       std::uint32_t size) noexcept
{
    return GetPrivateProfileStructA(section, key, data, size, file) != FALSE;
}

ProfileWrite StoreProfileString(const char* file, const char* section, const char* key, const char* text) noexcept
{
    // Clears any error left by an earlier call, so an old out-of-memory code cannot be taken for
    // the reason this write failed.
    SetLastError(ERROR_SUCCESS);
    return WriteOutcome(WritePrivateProfileStringA(section, key, text, file));
}

ProfileWrite StoreProfileStruct(const char* file, const char* section, const char* key, const void* data,
                                std::uint32_t size) noexcept
{
    SetLastError(ERROR_SUCCESS);
    // The API takes a non-const pointer although it only reads the bytes, hence the const_cast.
    return WriteOutcome(WritePrivateProfileStructA(section, key, const_cast<void*>(data), size, file));
}

} // namespace sorvanta::platform
