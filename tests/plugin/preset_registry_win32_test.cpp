// Presets in the platform's real registry, read back with its own
// functions: the stored form, values that other programs set, and parent
// keys under which no sub-key can be made.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "tests/plugin/plugin_under_test.h"
#include "tests/plugin/saved_parameters.h"
#include "tests/support/scratch_space.h"

namespace sorvanta::testing {
namespace {

// Only the type changes; the handle keeps its value, which is what lets the root constants be
// compared directly.
SorvantaKey AsKey(HKEY key) { return reinterpret_cast<SorvantaKey>(key); }

// The initial type stands for nothing read. Zero would not do, because REG_NONE is zero and is the
// very type the tests expect.
struct StoredValue {
    DWORD type = 0xFFFFFFFF;
    std::vector<BYTE> bytes;
};

StoredValue Query(const std::string& path, const char* name)
{
    HKEY key = nullptr;
    StoredValue value;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
    value.bytes.resize(64);
    // The count goes in as the room available and comes out as the bytes stored. A value longer
    // than 64 bytes makes the query fail.
    DWORD count = static_cast<DWORD>(value.bytes.size());
    if (RegQueryValueExA(key, name, nullptr, &value.type, value.bytes.data(), &count) == ERROR_SUCCESS) {
        value.bytes.resize(count);
    } else {
        // A failed query may already have written the type, so the whole result is reset and the
        // 64 filler bytes go with it.
        value = StoredValue{};
    }
    RegCloseKey(key);
    return value;
}

TEST(PresetRegistry, RootKeyConstantsAreThePlatforms)
{
    EXPECT_EQ(SORVANTA_KEY_CLASSES_ROOT, AsKey(HKEY_CLASSES_ROOT));
    EXPECT_EQ(SORVANTA_KEY_CURRENT_USER, AsKey(HKEY_CURRENT_USER));
    EXPECT_EQ(SORVANTA_KEY_LOCAL_MACHINE, AsKey(HKEY_LOCAL_MACHINE));
    EXPECT_EQ(SORVANTA_KEY_USERS, AsKey(HKEY_USERS));
    EXPECT_EQ(SORVANTA_KEY_CURRENT_CONFIG, AsKey(HKEY_CURRENT_CONFIG));
}

TEST(PresetRegistry, SavedAsUntypedValuesOfFourLittleEndianBytes)
{
    ScratchRegistryKey key;
    OwnedRecord record;
    ASSERT_EQ(Plugin().Initialize(nullptr, nullptr, nullptr, &record.settings), 1);
    ASSERT_EQ(Plugin().SavePreset(nullptr, key.Path(), SORVANTA_KEY_CURRENT_USER, record.settings), 1);
    const std::pair<const char*, std::vector<BYTE>> expected[] = {
        {"DryOut", {100, 0, 0, 0}}, {"ExVol", {80, 0, 0, 0}}, {"Delay", {6, 0, 0, 0}}, {"FacFading", {90, 0, 0, 0}}};
    for (const auto& [name, bytes] : expected) {
        const StoredValue value = Query(key.Path(), name);
        EXPECT_EQ(value.type, static_cast<DWORD>(REG_NONE)) << name;
        // Comparing whole vectors also checks the length, so a value wider than four bytes would
        // fail even with the same leading bytes.
        EXPECT_EQ(value.bytes, bytes) << name;
    }
}

TEST(PresetRegistry, ValuesThatOtherProgramsSet)
{
    ScratchRegistryKey key;
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.Path(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    const DWORD dryOut = 40;                    // a REG_DWORD reads like ours
    const BYTE exVol[] = {0x21};                // one byte replaces the lowest byte of 80
    const std::uint64_t delay = 0x100000005ull; // eight bytes do not fit: the default stays
    const DWORD minusTen = static_cast<DWORD>(-10);
    // Registry value names ignore letter case, so these two must be found under DryOut and ExVol.
    RegSetValueExA(opened, "dryout", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dryOut), 4);
    RegSetValueExA(opened, "EXVOL", 0, REG_BINARY, exVol, 1);
    RegSetValueExA(opened, "Delay", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&delay), 8);
    RegSetValueExA(opened, "FacFading", 0, REG_NONE, reinterpret_cast<const BYTE*>(&minusTen), 4);

    OwnedRecord record;
    ASSERT_EQ(Plugin().Initialize(nullptr, key.Path(), SORVANTA_KEY_CURRENT_USER, &record.settings), 1);
    // 6 proves that the eight-byte delay was rejected as a whole, since its low four bytes would
    // have given 5. The bits of -10 in FacFading come back unchanged because a percentage is
    // handled as a large unsigned number.
    EXPECT_EQ(SavedParameters(record.settings), (StoredParameters{40, 0x21, 6, minusTen}));

    // An open key serves as the parent as well as a root key does.
    ASSERT_EQ(Plugin().SavePreset(nullptr, "Below", AsKey(opened), record.settings), 1);
    // The handle has to stay open until the save is done, as it is the parent there.
    RegCloseKey(opened);
    EXPECT_EQ(Query(key.Below("Below"), "DryOut").bytes, (std::vector<BYTE>{40, 0, 0, 0}));
}

TEST(PresetRegistry, NoSubKeyUnderAVolatileOrDeletedParent)
{
    ScratchRegistryKey key;
    OwnedRecord record;
    ASSERT_EQ(Plugin().Initialize(nullptr, nullptr, nullptr, &record.settings), 1);

    HKEY volatileKey = nullptr;
    // The volatile option counts only when the call really creates the key, so nothing may exist
    // at this path beforehand. Windows then refuses any non-volatile sub-key below it, which makes
    // the save return 0.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.Path(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &volatileKey, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(Plugin().SavePreset(nullptr, "Preset", AsKey(volatileKey), record.settings), 0);

    HKEY deleted = nullptr;
    // This child must be volatile too, or its own creation would be refused.
    ASSERT_EQ(RegCreateKeyExA(volatileKey, "Gone", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &deleted, nullptr),
              ERROR_SUCCESS);
    // Deleting the key leaves the handle open but useless: it is not null, yet further work under
    // it fails.
    ASSERT_EQ(RegDeleteKeyA(volatileKey, "Gone"), ERROR_SUCCESS);
    EXPECT_EQ(Plugin().SavePreset(nullptr, "Preset", AsKey(deleted), record.settings), 0);
    EXPECT_EQ(Plugin().LoadPreset(nullptr, "Preset", AsKey(deleted), record.settings), 1);
    // The load reports success although nothing could be read, and DryOut drops from 100 to the
    // load default of 50.
    EXPECT_EQ(SavedParameters(record.settings), (StoredParameters{50, 80, 6, 90}));
    RegCloseKey(deleted);
    RegCloseKey(volatileKey);
}

} // namespace
} // namespace sorvanta::testing
