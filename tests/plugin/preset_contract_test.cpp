// The five preset exports as a host drives them: defaults, the three
// stores, letter case, truncation on save, and keys that cannot be made.
// Natively over the stand-in stores, on the Windows build over the real
// registry and profile functions. The host builds its node trees with its
// own copy of the node code, as a real host does.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "include/sorvanta_parameters.h"
#include "nodes/node_lifetime.h"
#include "nodes/node_tree.h"
#include "nodes/value_accessors.h"
#include "tests/plugin/plugin_under_test.h"
#include "tests/plugin/saved_parameters.h"
#include "tests/support/scratch_space.h"

namespace sorvanta::testing {
namespace {

using Stored = StoredParameters;

// What the parameter table promises; the tests hold the plug-in to it.
constexpr Stored TableDefaults(std::int32_t ParameterInfo::*which)
{
    Stored values{};
    // The cast keeps a negative default as its 32-bit pattern, the form in which Delay is stored.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(kParameterTable[i].*which);
    return values;
}
constexpr Stored kCreationDefaults = TableDefaults(&ParameterInfo::creationDefault);
constexpr Stored kLoadDefaults = TableDefaults(&ParameterInfo::loadDefault);

// Works on its own copy, so the default sets can serve as a base for several expectations.
constexpr Stored WithValue(Stored values, std::size_t index, std::uint32_t value)
{
    values[index] = value;
    return values;
}

// Negative(-20) is 4294967276, the unsigned form in which a delay of -20 ms comes back.
std::uint32_t Negative(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// The null parent key selects the file as the store; with a parent key, the second argument is a
// registry path instead of a section name.
Stored FromIni(const std::string& file, const char* section)
{
    OwnedRecord record;
    EXPECT_EQ(Plugin().Initialize(file.c_str(), section, nullptr, &record.settings), 1);
    return SavedParameters(record.settings);
}

TEST(PresetContract, DefaultsOfCreationAndOfLoading)
{
    OwnedRecord fromNothing, fromNoNode;
    ASSERT_EQ(Plugin().Initialize(nullptr, nullptr, nullptr, &fromNothing.settings), 1);
    ASSERT_EQ(Plugin().InitializeXml(nullptr, &fromNoNode.settings), 1);
    EXPECT_EQ(SavedParameters(fromNothing.settings), kCreationDefaults);
    EXPECT_EQ(SavedParameters(fromNoNode.settings), kCreationDefaults);

    ScratchDirectory directory;
    const std::string missing = directory.File("missing.ini");
    // A missing file is not a failure: Initialize still returns 1 and the record gets the creation
    // defaults.
    EXPECT_EQ(FromIni(missing, "Preset"), kCreationDefaults);
    // Loading replaces all four, whatever the record held.
    OwnedXmlNode held = MakeXmlNode("Held");
    // 12 differs from every load default, so a field that the load below left alone would show up.
    for (const ParameterInfo& parameter : kParameterTable) ASSERT_TRUE(SetDwordValue(*held, parameter.key, 12));
    OwnedRecord record;
    ASSERT_EQ(Plugin().InitializeXml(held.get(), &record.settings), 1);
    EXPECT_EQ(Plugin().LoadPreset(missing.c_str(), "Preset", nullptr, record.settings), 1);
    EXPECT_EQ(SavedParameters(record.settings), kLoadDefaults);
}

TEST(PresetContract, IniPresetsAsText)
{
    ScratchDirectory directory;
    const std::string given = directory.File("given.ini");
    // One file covers several rules: the DryOut of another section must not be taken, section and
    // key names match in any letter case, and blanks around the equals sign are dropped. FacFading
    // is left out and so gets its creation default, 90.
    WriteFile(given, "[other]\r\nDryOut=1\r\n[preset]\r\ndryout=29\r\nEXVOL = 58\r\nDelay=-20\r\n");
    OwnedRecord record;
    ASSERT_EQ(Plugin().Initialize(given.c_str(), "Preset", nullptr, &record.settings), 1);
    EXPECT_EQ(SavedParameters(record.settings), (Stored{28, 57, Negative(-20), 90}));

    const std::string saved = directory.File("saved.ini");
    ASSERT_EQ(Plugin().SavePreset(saved.c_str(), "Preset", nullptr, record.settings), 1);
    // The comparison is byte for byte: names as the table spells them, in table order, with CRLF
    // line ends and the delay as signed decimal text. 28 and 57 survive this further save
    // unchanged, since only 29 and 58 lose one to truncation.
    EXPECT_EQ(ReadFile(saved), "[Preset]\r\nDryOut=28\r\nExVol=57\r\nDelay=-20\r\nFacFading=90\r\n");
    EXPECT_EQ(FromIni(saved, "PRESET"), (Stored{28, 57, Negative(-20), 90}));

    // A store missing some keys: those take the load defaults.
    // A file of its own: the platform may cache a file it read within the
    // time stamp's resolution.
    const std::string partial = directory.File("partial.ini");
    WriteFile(partial, "[Preset]\r\nDelay=-7\r\n");
    ASSERT_EQ(Plugin().LoadPreset(partial.c_str(), "Preset", nullptr, record.settings), 1);
    // Nothing of the earlier 28 and 57 may remain: apart from the delay of -7, the record now
    // holds 50, 80 and 90.
    EXPECT_EQ(SavedParameters(record.settings), WithValue(kLoadDefaults, kDelayIndex, Negative(-7)));
}

TEST(PresetContract, RegistryPresetsRoundTrip)
{
    ScratchRegistryKey key;
    OwnedRecord record;
    OwnedXmlNode preset = MakeXmlNode("Preset");
    // 29 shows that truncation applies to this store too and comes back as 28. The zero for
    // FacFading must come back as a real value and not be taken for a missing one, which would
    // give 90.
    for (const auto& [name, value] : {std::pair<const char*, std::uint32_t>{"DryOut", 70}, {"ExVol", 29},
                                      {"Delay", Negative(-250)}, {"FacFading", 0}}) {
        ASSERT_TRUE(SetDwordValue(*preset, name, value));
    }
    ASSERT_EQ(Plugin().InitializeXml(preset.get(), &record.settings), 1);
    ASSERT_EQ(Plugin().SavePreset(nullptr, key.Path(), ScratchRegistryKey::Root(), record.settings), 1);

    OwnedRecord again;
    // With a parent key given, the file name has no effect, even when it is not null.
    ASSERT_EQ(Plugin().Initialize("ignored.ini", key.Path(), ScratchRegistryKey::Root(), &again.settings), 1);
    EXPECT_EQ(SavedParameters(again.settings), (Stored{70, 28, Negative(-250), 0}));

    OwnedRecord missing;
    // An absent sub-key acts like an absent file: the call succeeds with creation defaults. The
    // same record is then loaded from the saved key, which must replace all of them.
    ASSERT_EQ(Plugin().Initialize(nullptr, key.Below("nothing").c_str(), ScratchRegistryKey::Root(),
                                  &missing.settings),
              1);
    EXPECT_EQ(SavedParameters(missing.settings), kCreationDefaults);
    ASSERT_EQ(Plugin().LoadPreset(nullptr, key.Path(), ScratchRegistryKey::Root(), missing.settings), 1);
    EXPECT_EQ(SavedParameters(missing.settings), (Stored{70, 28, Negative(-250), 0}));
}

TEST(PresetContract, ASaveUnderAKeyThatCannotBeCreatedReturnsZeroAndLeavesTheRecord)
{
    OwnedRecord record;
    ASSERT_EQ(Plugin().Initialize(nullptr, nullptr, nullptr, &record.settings), 1);
    // An invented handle that refers to no open key, so no sub-key can be made under it.
    const auto notAKey = reinterpret_cast<SorvantaKey>(static_cast<std::uintptr_t>(0x1234));
    EXPECT_EQ(Plugin().SavePreset(nullptr, "Sub", notAKey, record.settings), 0);
    // The record must still be readable and unchanged after the failed save.
    EXPECT_EQ(SavedParameters(record.settings), kCreationDefaults);
}

TEST(PresetContract, NodePresetsKeepTheHostsOwnChildrenAndAttributes)
{
    OwnedXmlNode preset = MakeXmlNode("Preset");
    // The child and its attribute are spelled differently from the plug-in's own names, and the
    // unit attribute is one the plug-in does not use. This shows whether a save finds existing
    // entries or adds second ones.
    XmlNode* delay = AddChild(*preset, "delay");
    ASSERT_NE(delay, nullptr);
    ASSERT_NE(SetAttribute(*delay, "unit", "ms"), nullptr);
    ASSERT_NE(SetAttribute(*delay, "VALUE", "-12"), nullptr);
    ASSERT_NE(AddChild(*preset, "Comment"), nullptr);

    OwnedRecord record;
    ASSERT_EQ(Plugin().InitializeXml(preset.get(), &record.settings), 1);
    // Saves into the very tree the record was read from, so existing and new children meet in one
    // parent.
    ASSERT_EQ(Plugin().SavePresetXml(preset.get(), record.settings), 1);
    EXPECT_EQ(SavedParameters(record.settings), WithValue(kCreationDefaults, kDelayIndex, Negative(-12)));

    std::vector<std::string> children;
    for (XmlNodeBase* child = preset->base.firstChild; child != nullptr; child = child->nextSibling) {
        children.emplace_back(TextOf(AsXmlNode(child)->name));
    }
    // The existing delay child keeps its place and spelling. The three parameters without a child
    // are appended after Comment, in table order.
    EXPECT_EQ(children, (std::vector<std::string>{"delay", "Comment", "DryOut", "ExVol", "FacFading"}));
    // Still two attributes: the save reused VALUE instead of adding another one in its own
    // spelling.
    ASSERT_EQ(delay->attributes.end - delay->attributes.begin, 2);
    EXPECT_STREQ(TextOf(delay->attributes.begin[0].value), "ms");
    EXPECT_STREQ(TextOf(delay->attributes.begin[1].name), "VALUE");
    EXPECT_STREQ(TextOf(delay->attributes.begin[1].value), "-12");
}

} // namespace
} // namespace sorvanta::testing
