// The registry store through the reader and writer: every type as raw
// bytes, values of other sizes, missing and unusable sub-keys. Natively the
// in-process registry, on Windows the real one.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "nodes/node_lifetime.h"
#include "nodes/node_tree.h"
#include "platform/preset_stores.h"
#include "tests/params/all_types.h"
#include "tests/support/scratch_space.h"

namespace sorvanta::testing {
namespace {

// Checks the registry store from two sides: the bytes a write leaves under a scratch key, and the
// variables a read fills from them. Stored looks past the reader and asks the platform layer for a
// value directly, so a mistake shared by writer and reader would still show. The sub-key does not
// exist until a test writes to it, and several tests depend on that. A null file and node in the
// fixture's store are what select the registry.
class RegistryStore : public ::testing::Test {
protected:
    ScratchRegistryKey key;
    StoreArguments store{nullptr, key.Path(), ScratchRegistryKey::Root(), nullptr};

    // The stored bytes of a value, or nothing.
    std::optional<std::vector<std::uint8_t>> Stored(const char* name)
    {
        SorvantaKey opened = nullptr;
        if (platform::OpenRegistryKey(ScratchRegistryKey::Root(), key.Path(), &opened) != 0) return std::nullopt;
        std::vector<std::uint8_t> bytes(64);
        // Goes in as the buffer's capacity and comes back as the value's length, to which the
        // buffer is then cut. The longest value looked up here is the 12-byte string.
        std::uint32_t count = static_cast<std::uint32_t>(bytes.size());
        const long result = platform::QueryRegistryValue(opened, name, bytes.data(), &count);
        // Closed before the result is looked at, so a failed query does not leave the key open.
        platform::CloseRegistryKey(opened);
        if (result != 0) return std::nullopt;
        bytes.resize(count);
        return bytes;
    }
};

TEST_F(RegistryStore, EverySevenTypesAsTheirBytesAndBack)
{
    AllTypes written;
    AllTypes::FillSample(written);
    ASSERT_EQ(written.Write(store), 1);

    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(Stored("U"), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Stored("D"), (Bytes{7, 0, 0, 0}));
    // -20 is 0xFFFFFFEC, stored with its low byte first.
    EXPECT_EQ(Stored("I"), (Bytes{0xEC, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Stored("F")->size(), 4u);
    EXPECT_EQ(Stored("G")->size(), 8u);
    // The twelve characters are stored without a terminating zero.
    EXPECT_EQ(Stored("S"), (Bytes{'h', 'e', 'l', 'l', 'o', ',', ' ', 'w', 'o', 'r', 'l', 'd'}));
    // The block sits under its plain name as one value, with no size entry and no checksum, since
    // the registry keeps the length of a value itself.
    EXPECT_EQ(Stored("B"), (Bytes{0x00, 0xAB, 0x1F}));

    AllTypes read;
    read.Read(store);
    read.ExpectSample(0.123456789);  // the bytes themselves, no text in between
}

TEST_F(RegistryStore, TokensThatNameNoTypeStoreNothingButUseUpTheirPointer)
{
    const char* const names[] = {"A", "B", "C"};
    std::uint32_t a = 1, b = 2, c = 3;
    ASSERT_EQ(WriteParameters(nullptr, key.Path(), ScratchRegistryKey::Root(), nullptr, names, "DWORD WORD DWORD",
                              &a, &b, &c),
              1);
    EXPECT_TRUE(Stored("A"));
    EXPECT_FALSE(Stored("B"));
    // The empty first token takes "B" and the first pointer, so the second
    // pointer meets "A".
    const char* const swapped[] = {"B", "A"};
    std::uint32_t first = 5, second = 6;
    ReadParameters(nullptr, key.Path(), ScratchRegistryKey::Root(), nullptr, swapped, " DWORD", &first, &second);
    EXPECT_EQ(first, 5u);
    EXPECT_EQ(second, 1u);
}

TEST_F(RegistryStore, ValuesOfOtherSizesInAnIntegerVariable)
{
    // A double's 8 bytes do not fit: the integer keeps its value. A
    // two-character string replaces the two low bytes only.
    const char* const names[] = {"Wide", "Short"};
    double wide = 1.5;
    ScopedXmlString shortText;
    AssignText(shortText.get(), "ab", 2);
    ASSERT_EQ(WriteParameters(nullptr, key.Path(), ScratchRegistryKey::Root(), nullptr, names, "DOUBLE STRING",
                              &wide, &shortText.get()),
              1);
    std::uint32_t fromWide = 0x11223344, fromShort = 0x11223344;
    ReadParameters(nullptr, key.Path(), ScratchRegistryKey::Root(), nullptr, names, "DWORD INT", &fromWide,
                   &fromShort);
    EXPECT_EQ(fromWide, 0x11223344u);
    // 'a' and 'b' are 0x61 and 0x62. Laid over the two low bytes of 0x11223344, low byte first,
    // they turn 0x3344 into 0x6261 and leave 0x1122 alone.
    EXPECT_EQ(fromShort, 0x11226261u);
}

TEST_F(RegistryStore, MissingValuesKeepDefaultsAndAMissingBlockIsEmpty)
{
    const char* const names[] = {"Present"};
    std::uint32_t present = 1;
    // Creates the sub-key, so that the read below meets missing values in a key that opens.
    // Without this write it would be the missing sub-key case, in which the block is not touched
    // at all.
    ASSERT_EQ(WriteParameters(nullptr, key.Path(), ScratchRegistryKey::Root(), nullptr, names, "DWORD", &present), 1);
    std::uint8_t sentinel = 0;
    AllTypes read;
    read.u = 100;
    read.g = 2.5;
    read.SetString("kept");
    read.b = LssBlock{5, &sentinel};
    read.Read(store);
    EXPECT_EQ(read.u, 100u);
    EXPECT_EQ(read.g, 2.5);
    EXPECT_EQ(read.s.view(), "kept");
    EXPECT_EQ(read.b.size, 0u);
    EXPECT_EQ(read.b.data, nullptr);
}

TEST_F(RegistryStore, AMissingSubKeyChangesNothingAndAnEmptyListStillCreatesIt)
{
    std::uint8_t sentinel = 0;
    AllTypes read;
    read.b = LssBlock{5, &sentinel};
    read.Read(store);
    // The sub-key cannot be opened, so the read ends before any entry and even the block keeps its
    // old pointer. With the key present, a missing block would have become empty.
    EXPECT_EQ(read.b.data, &sentinel);
    // The destructor releases the block, so the address of a local variable must be taken out
    // first.
    read.b = LssBlock{0, nullptr};

    const char* const* noNames = nullptr;
    // Creating the key belongs to the write itself, not to its first value: no names and no types
    // still make the nested path, and the call returns 1.
    EXPECT_EQ(WriteParameters(nullptr, key.Below("a\\b").c_str(), ScratchRegistryKey::Root(), nullptr, noNames, ""),
              1);
    SorvantaKey opened = nullptr;
    ASSERT_EQ(platform::OpenRegistryKey(ScratchRegistryKey::Root(), key.Below("a\\b").c_str(), &opened), 0);
    platform::CloseRegistryKey(opened);
}

TEST_F(RegistryStore, ANodeTakesPrecedenceOverTheRegistry)
{
    OwnedXmlNode node = MakeXmlNode("Preset");
    AllTypes written;
    AllTypes::FillSample(written);
    // File, registry and node are all given. The values must end up in the node, and the sub-key
    // must still be absent afterwards.
    ASSERT_EQ(written.Write(StoreArguments{"ignored.ini", key.Path(), ScratchRegistryKey::Root(), node.get()}), 1);
    EXPECT_NE(FindChild(*node, "U"), nullptr);
    SorvantaKey opened = nullptr;
    EXPECT_NE(platform::OpenRegistryKey(ScratchRegistryKey::Root(), key.Path(), &opened), 0);
}

TEST_F(RegistryStore, ASubKeyThatCannotBeCreatedFailsTheWrite)
{
    // A made-up handle that stands for no open key, so creating "Sub" beneath it has to fail. A
    // write reports this as 0, while a read from a sub-key that is not there passes silently.
    const auto notAKey = reinterpret_cast<SorvantaKey>(static_cast<std::uintptr_t>(0x1234));
    AllTypes written;
    EXPECT_EQ(written.Write(StoreArguments{nullptr, "Sub", notAKey, nullptr}), 0);
    // A path that starts with a separator names no key either.
    EXPECT_EQ(written.Write(StoreArguments{nullptr, "\\Software", ScratchRegistryKey::Root(), nullptr}), 0);
}

} // namespace
} // namespace sorvanta::testing
