// The operating system's two preset stores, as the parameter reader and
// writer use them: registry keys and profile (INI) files.
//
// On Windows each call is the platform's own function (named beside it),
// so presets land where every other program of the user finds them. The
// native build has no such services; it stands in with an in-process
// registry and profile functions over real INI files that read and write
// the same file format. Each function gives only the results that the
// parameter store relies on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/sorvanta.h"

namespace sorvanta::platform {

// Registry -----------------------------------------------------------
// Results are the platform's error codes: 0 is success.

constexpr long kRegistrySuccess = 0;

// The sub-key `subKey` under `parent` (a predefined root key or an open
// key) opened for reading, through *key. RegOpenKeyExA with KEY_READ.
long OpenRegistryKey(SorvantaKey parent, const char* subKey, SorvantaKey* key) noexcept;

// The same opened for writing, created with any missing keys on its path
// when absent. RegCreateKeyExA, non-volatile, KEY_WRITE.
long CreateRegistryKey(SorvantaKey parent, const char* subKey, SorvantaKey* key) noexcept;

// Copies the value's bytes into `data` when they fit in *byteCount, and
// sets *byteCount to the stored size; a null `data` only asks for the size.
// A value larger than *byteCount gives a nonzero code and leaves `data`
// undefined. RegQueryValueExA, whatever the stored type.
long QueryRegistryValue(SorvantaKey key, const char* name, void* data, std::uint32_t* byteCount) noexcept;

// Stores the bytes as an untyped value (REG_NONE). RegSetValueExA.
long SetRegistryValue(SorvantaKey key, const char* name, const void* data, std::uint32_t byteCount) noexcept;

// RegCloseKey.
void CloseRegistryKey(SorvantaKey key) noexcept;

// Whether a code says that memory ran out.
bool IsOutOfMemory(long code) noexcept;

// Profile files ------------------------------------------------------
// `file` names the INI file; on Windows a name without a directory is
// looked for in the Windows directory, as the platform does. Sections and
// keys match without regard to ASCII letter case; the first match wins.

// The integer of the key's text, or `defaultValue` (as its 32-bit pattern)
// when the key is absent or its text empty. GetPrivateProfileIntA.
std::uint32_t ReadProfileInt(const char* file, const char* section, const char* key,
                             std::int32_t defaultValue) noexcept;

// The key's text, or `defaultText` when the key is absent, cut to
// capacity - 1 characters and NUL-terminated; returns its length.
// GetPrivateProfileStringA.
std::size_t ReadProfileString(const char* file, const char* section, const char* key, const char* defaultText,
                              char* buffer, std::size_t capacity) noexcept;

// Fills `data` with the `size` bytes that StoreProfileStruct stored under
// the key with the same size. False otherwise, and `data` may then hold
// anything. GetPrivateProfileStructA.
bool ReadProfileStruct(const char* file, const char* section, const char* key, void* data,
                       std::uint32_t size) noexcept;

enum class ProfileWrite { Written, Failed, OutOfMemory };

// Stores the text under the key, creating the file, the section and the
// key as needed. WritePrivateProfileStringA.
ProfileWrite StoreProfileString(const char* file, const char* section, const char* key, const char* text) noexcept;

// Stores the bytes (hexadecimal, with a checksum). WritePrivateProfileStructA.
ProfileWrite StoreProfileStruct(const char* file, const char* section, const char* key, const void* data,
                                std::uint32_t size) noexcept;

} // namespace sorvanta::platform
