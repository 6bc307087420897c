// Typed values as children with a "Value" attribute: which child and
// attribute are read or written, the texts, and what is left alone.
#include "nodes/value_accessors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "nodes/attribute_array.h"
#include "nodes/node_lifetime.h"
#include "nodes/node_tree.h"
#include "nodes/scoped_xml_string.h"
#include "tests/nodes/heap_accounting.h"
#include "tests/nodes/tree_inspection.h"

namespace sorvanta {
namespace {

using test_support::ChildNamesOf;
using test_support::Describe;
using test_support::HeapAccounting;
using test_support::Text;
using test_support::UseCountOf;

#if defined(_WIN32)
constexpr const char* kMillionText = "1.23457e+006"; // the runtime DLL's exponent
constexpr const char* kSmallText = "1e-005";
#else
constexpr const char* kMillionText = "1.23457e+06";
constexpr const char* kSmallText = "1e-05";
#endif

class ValueAccessors : public ::testing::Test {
protected:
    HeapAccounting heap;
    OwnedXmlNode root = MakeXmlNode("Preset");

    // A child as the host might have stored it.
    XmlNode& Stored(const char* child, const char* attribute, const char* text)
    {
        // AddChild does not look for an existing name, so calling this twice with one name stores
        // two children.
        XmlNode* node = AddChild(*root, child);
        EXPECT_NE(node, nullptr);
        EXPECT_NE(SetAttribute(*node, attribute, text), nullptr);
        return *node;
    }
    std::string ValueText(const char* child)
    {
        const XmlNode* node = FindChild(*root, child);
        const XmlAttribute* value = node != nullptr ? FindAttribute(*node, "Value") : nullptr;
        // The marker keeps an absent child or attribute apart from a value that is present but
        // empty.
        return value != nullptr ? Text(value->value) : "<missing>";
    }
};

TEST_F(ValueAccessors, GettersOfAMissingChildOrAttributeChangeNothing)
{
    Stored("Delay", "Other", "12");
    const std::string before = Describe(*root);
    // "DryOut" fails because there is no such child, "Delay" because the child exists but has no
    // "Value" attribute. Both ways out must behave the same.
    for (const char* name : {"DryOut", "Delay"}) {
        // The outputs start with values that no failed read would plausibly write, so even a reset
        // to zero would be noticed.
        std::uint32_t dword = 77;
        std::int32_t integer = 77;
        float single = 77.0f;
        double real = 77.0;
        ScopedXmlString string;
        std::uint8_t bytes[2] = {0x77, 0x77};
        EXPECT_FALSE(GetDwordValue(*root, name, dword));
        EXPECT_FALSE(GetIntValue(*root, name, integer));
        EXPECT_FALSE(GetFloatValue(*root, name, single));
        EXPECT_FALSE(GetDoubleValue(*root, name, real));
        EXPECT_FALSE(GetStringValue(*root, name, string.get()));
        // The binary getter returns a byte count instead of a bool, so a missing value looks the
        // same as an empty one.
        EXPECT_EQ(GetBinaryValue(*root, name, bytes, 2), 0);
        EXPECT_EQ(dword, 77u);
        EXPECT_EQ(integer, 77);
        EXPECT_EQ(single, 77.0f);
        EXPECT_EQ(real, 77.0);
        EXPECT_EQ(string.get().chars, nullptr);
        EXPECT_EQ(bytes[0], 0x77);
    }
    // The text includes use counts and capacities, so this also rules out a getter that creates
    // the child or leaves a share behind.
    EXPECT_EQ(Describe(*root), before);
}

TEST_F(ValueAccessors, SetterAppendsOneChildWithOneValue)
{
    // A sibling that is already there shows that the new child goes to the end and that the setter
    // does not take over an unrelated node.
    Stored("Delay", "Value", "6");
    ASSERT_TRUE(SetDwordValue(*root, "DryOut", 100));
    EXPECT_EQ(ChildNamesOf(*root), (std::vector<std::string>{"Delay", "DryOut"}));
    const XmlNode* added = FindChild(*root, "DryOut");
    ASSERT_EQ(AttributeCount(added->attributes), 1u);
    EXPECT_EQ(Text(added->attributes.begin[0].name), "Value");
    EXPECT_EQ(Text(added->attributes.begin[0].value), "100");
}

TEST_F(ValueAccessors, ExistingChildAndAttributeInAnyCaseAreReused)
{
    // Both names differ in case from what the accessors use, as a tree from another writer might
    // have them.
    XmlNode& delay = Stored("delay", "VALUE", "12");
    SetAttribute(delay, "Unit", "ms");
    AddChild(delay, "Note");

    std::uint32_t value = 0;
    EXPECT_TRUE(GetDwordValue(*root, "Delay", value));
    EXPECT_EQ(value, 12u);

    ASSERT_TRUE(SetDwordValue(*root, "Delay", 7));
    // Only 12 became 7. The stored spellings, the second attribute, the nested child and the
    // capacity of 2 are as before, and "#0" shows that no string gained a user.
    EXPECT_EQ(Describe(*root), "Preset#0{/0}[delay#0{VALUE#0=7#0 Unit#0=ms#0 /2}[Note#0{/0}[],],]");
}

// One text with its expected readings. The unsigned reading has no column because it is the signed
// one converted.
struct ReadCase {
    const char* text;
    std::int32_t integer;
    double real;
};

TEST_F(ValueAccessors, TextsAreReadLikeAtoiAndAtof)
{
    // Reading stops at the first character that does not fit: "1.5e3x" is 1 as an integer, which
    // ends at the dot, but 1500 as a double. In "2e" the exponent has no digits and is ignored,
    // and "0x10" ends after its first zero.
    const ReadCase cases[] = {
        {"12", 12, 12.0},
        {"12abc", 12, 12.0},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {" \t-7", -7, -7.0},
        {"+5", 5, 5.0},
        {"0.1", 0, 0.1},
        {".5", 0, 0.5},
        {"1.5e3x", 1, 1500.0},
        {"2e", 2, 2.0},
        {"0x10", 0, 0.0},
        {"inf", 0, 0.0},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), -2147483648.0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh parent for each case, since a second "v" under the same one would be hidden
        // behind the first.
        OwnedXmlNode parent = MakeXmlNode("Preset");
        XmlNode* child = AddChild(*parent, "v");
        ASSERT_NE(SetAttribute(*child, "Value", c.text), nullptr);

        // 99 is not the expected result of any case, so a getter that returned true without
        // writing would be caught.
        std::uint32_t dword = 99;
        std::int32_t integer = 99;
        float single = 99.0f;
        double real = 99.0;
        EXPECT_TRUE(GetDwordValue(*parent, "v", dword));
        EXPECT_TRUE(GetIntValue(*parent, "v", integer));
        EXPECT_TRUE(GetFloatValue(*parent, "v", single));
        EXPECT_TRUE(GetDoubleValue(*parent, "v", real));
        // Negative texts wrap around: "-7" reads as 4294967289, which is 2^32 - 7.
        EXPECT_EQ(dword, static_cast<std::uint32_t>(c.integer));
        EXPECT_EQ(integer, c.integer);
        // The expected value is the double narrowed to float; comparing 0.1 directly would fail,
        // because the float nearest to it is a different number.
        EXPECT_EQ(single, static_cast<float>(c.real));
        EXPECT_EQ(real, c.real);
    }
}

TEST_F(ValueAccessors, NullValueTextReadsAsZero)
{
    XmlNode& child = Stored("v", "Value", "5");
    // The attribute remains but its value has no buffer. The getters must report success and give
    // 0, unlike for a missing attribute, where the output is left alone.
    ReleaseString(child.attributes.begin[0].value);
    std::int32_t integer = 99;
    double real = 99.0;
    EXPECT_TRUE(GetIntValue(*root, "v", integer));
    EXPECT_TRUE(GetDoubleValue(*root, "v", real));
    EXPECT_EQ(integer, 0);
    EXPECT_EQ(real, 0.0);
}

TEST_F(ValueAccessors, TextsWritten)
{
    struct Case {
        // Lambdas without captures convert to plain function pointers, so setters with different
        // value types fit in one table.
        bool (*set)(XmlNode&);
        const char* text;
    };
    // Unsigned values are written as signed ones: 4294967295 becomes "-1" and 2147483648 becomes
    // "-2147483648". As a double 0.1f is about 0.10000000149, but six significant digits bring it
    // back to "0.1".
    const Case cases[] = {
        {[](XmlNode& n) { return SetDwordValue(n, "v", 0); }, "0"},
        {[](XmlNode& n) { return SetDwordValue(n, "v", 100); }, "100"},
        {[](XmlNode& n) { return SetDwordValue(n, "v", 4294967295u); }, "-1"},
        {[](XmlNode& n) { return SetDwordValue(n, "v", 2147483648u); }, "-2147483648"},
        {[](XmlNode& n) { return SetIntValue(n, "v", -5); }, "-5"},
        {[](XmlNode& n) { return SetIntValue(n, "v", 2147483647); }, "2147483647"},
        {[](XmlNode& n) { return SetFloatValue(n, "v", 0.1f); }, "0.1"},
        {[](XmlNode& n) { return SetFloatValue(n, "v", 1.5f); }, "1.5"},
        {[](XmlNode& n) { return SetFloatValue(n, "v", 100.0f); }, "100"},
        {[](XmlNode& n) { return SetFloatValue(n, "v", 1e-5f); }, kSmallText},
        {[](XmlNode& n) { return SetDoubleValue(n, "v", 0.123456789); }, "0.123457"},
        {[](XmlNode& n) { return SetDoubleValue(n, "v", 1234567.0); }, kMillionText},
        {[](XmlNode& n) { return SetDoubleValue(n, "v", -0.5); }, "-0.5"},
        {[](XmlNode& n) { return SetDoubleValue(n, "v", 0.0); }, "0"},
    };
    for (const Case& c : cases) {
        OwnedXmlNode parent = MakeXmlNode("Preset");
        ASSERT_TRUE(c.set(*parent));
        const XmlNode* child = FindChild(*parent, "v");
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(Text(child->attributes.begin[0].value), c.text);
    }
}

TEST_F(ValueAccessors, RoundTripsKeepWhatTheTextHolds)
{
    std::uint32_t dword = 0;
    ASSERT_TRUE(SetDwordValue(*root, "dword", 4294967295u));
    ASSERT_TRUE(GetDwordValue(*root, "dword", dword));
    // Stored as "-1" and converted back on reading, so the full unsigned range survives although
    // the text is signed.
    EXPECT_EQ(dword, 4294967295u);

    float single = 0.0f;
    ASSERT_TRUE(SetFloatValue(*root, "float", 0.1f));
    ASSERT_TRUE(GetFloatValue(*root, "float", single));
    // The exact comparison holds because "0.1" narrows to the same float that was written. A float
    // that needs more than six digits would not come back unchanged.
    EXPECT_EQ(single, 0.1f);

    double real = 0.0;
    ASSERT_TRUE(SetDoubleValue(*root, "double", 0.123456789));
    ASSERT_TRUE(GetDoubleValue(*root, "double", real));
    EXPECT_EQ(real, 0.123457) << "six significant digits are all that is stored";
}

TEST_F(ValueAccessors, StringValuesShareBuffers)
{
    ScopedXmlString stored;
    ASSERT_TRUE(AssignText(stored.get(), "Hall", 4));
    ASSERT_TRUE(SetStringValue(*root, "Room", stored.get()));
    EXPECT_EQ(UseCountOf(stored.get()), 1) << "the attribute shares the caller's buffer";

    ScopedXmlString out;
    ASSERT_TRUE(AssignText(out.get(), "previous", 8));
    // The name differs in case from the stored one, and the output already holds a buffer that has
    // to be replaced.
    ASSERT_TRUE(GetStringValue(*root, "ROOM", out.get()));
    EXPECT_EQ(out.view(), "Hall");
    EXPECT_EQ(out.get().chars, stored.get().chars);
    // Three holders now use one buffer: the local string, the attribute and the output. The count
    // leaves out the first, so it is 2.
    EXPECT_EQ(UseCountOf(stored.get()), 2);
}

TEST_F(ValueAccessors, EmptyStringIsStoredAndReadBack)
{
    ASSERT_TRUE(SetStringValue(*root, "Room", ""));
    // The empty text shows that the attribute exists; a setter that skipped empty values would
    // give "<missing>" here.
    EXPECT_EQ(ValueText("Room"), "");
    ScopedXmlString out;
    ASSERT_TRUE(AssignText(out.get(), "previous", 8));
    // An empty value still counts as found, so the previous text must be replaced and not kept.
    EXPECT_TRUE(GetStringValue(*root, "Room", out.get()));
    EXPECT_EQ(out.view(), "");
}

TEST_F(ValueAccessors, BinaryIsWrittenAsUpperCaseHexPairs)
{
    const std::uint8_t bytes[] = {0x00, 0xAB, 0x1F};
    ASSERT_TRUE(SetBinaryValue(*root, "Block", bytes, 3));
    EXPECT_EQ(ValueText("Block"), "00AB1F");

    // A size of 0 is valid and stores an empty text in a new child, whereas a negative size is
    // refused.
    ASSERT_TRUE(SetBinaryValue(*root, "Empty", bytes, 0));
    EXPECT_EQ(ValueText("Empty"), "");

    // Covers each byte value once, so both nibbles of the 512 characters written pass through all
    // sixteen digits in both directions.
    std::vector<std::uint8_t> all(256);
    for (int k = 0; k < 256; ++k) {
        all[k] = static_cast<std::uint8_t>(k);
    }
    ASSERT_TRUE(SetBinaryValue(*root, "All", all.data(), 256));
    std::vector<std::uint8_t> back(256, 0x5A);
    EXPECT_EQ(GetBinaryValue(*root, "All", back.data(), 256), 256);
    EXPECT_EQ(back, all);
}

TEST_F(ValueAccessors, BinaryIsReadInCharacterPairsUpToTheCapacity)
{
    struct Case {
        const char* text;
        std::int32_t capacity;
        std::vector<std::uint8_t> expected;
    };
    // The number of bytes is the smaller of half the text length and the capacity: "ABC" holds one
    // whole pair, and its last character is dropped. In "G0z!", 'z' is 122 - 55 = 67, so 3, and
    // '!' is 33 - 55 = -22, so 10, which gives 0x3A.
    const Case cases[] = {
        {"00ab1f", 3, {0x00, 0xAB, 0x1F}},
        {"00ab1f", 4, {0x00, 0xAB, 0x1F}},
        {"00ab1f", 2, {0x00, 0xAB}},
        {"00ab1f", 0, {}},
        {"ABC", 4, {0xAB}},
        {"", 4, {}},
        // Not hex digits: (code - 55) mod 16, no error.
        {"G0z!", 2, {0x00, 0x3A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " capacity " + std::to_string(c.capacity));
        OwnedXmlNode parent = MakeXmlNode("Preset");
        ASSERT_NE(SetAttribute(*AddChild(*parent, "Block"), "Value", c.text), nullptr);
        std::vector<std::uint8_t> data(8, 0x5A);
        // The lower-case name also finds the child, which was stored as "Block".
        const std::int32_t read = GetBinaryValue(*parent, "block", data.data(), c.capacity);
        ASSERT_EQ(read, static_cast<std::int32_t>(c.expected.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.begin() + read), c.expected);
        // The buffer has 8 bytes and no case reads more than 3, so this index is always inside it.
        EXPECT_EQ(data[read], 0x5A) << "nothing written past the bytes read";
    }
}

TEST_F(ValueAccessors, ReadingBinaryUnsharesAndFreezesTheText)
{
    XmlNode& block = Stored("Block", "Value", "0A0B");
    ScopedXmlString holder;
    // This makes the output share the attribute's buffer, so the binary read below meets a shared
    // text.
    ASSERT_TRUE(GetStringValue(*root, "Block", holder.get()));
    XmlString& text = block.attributes.begin[0].value;
    ASSERT_EQ(text.chars, holder.get().chars);

    std::uint8_t data[2] = {};
    // Although it only reads, this call asks for writable access to the text, so it changes the
    // tree: the attribute gets a private copy marked as unshareable.
    ASSERT_EQ(GetBinaryValue(*root, "Block", data, 2), 2);

    EXPECT_NE(text.chars, holder.get().chars);
    EXPECT_EQ(UseCountOf(text), kUnshareable);
    // The attribute gave up its share when it was copied, which leaves the holder as the only
    // owner of the old buffer.
    EXPECT_EQ(UseCountOf(holder.get()), 0);
    EXPECT_EQ(Text(text), "0A0B");
}

TEST_F(ValueAccessors, NegativeSizesAreRefusedWithoutTouchingAnything)
{
    XmlNode& block = Stored("Block", "Value", "0A0B");
    const std::string before = Describe(*root);
    std::uint8_t data[2] = {0x5A, 0x5A};
    EXPECT_EQ(GetBinaryValue(*root, "Block", data, -1), 0);
    EXPECT_EQ(GetBinaryAttribute(block, "Value", data, -1), 0);
    EXPECT_FALSE(SetBinaryValue(*root, "Block", data, -1));
    // The size has to be checked before the child is looked up or added, or a refused write would
    // leave an empty "New" behind.
    EXPECT_FALSE(SetBinaryValue(*root, "New", data, -2));
    // The most negative size is included because doubling it for a text length would overflow 32
    // bits.
    EXPECT_FALSE(SetBinaryAttribute(block, "Value", data, std::numeric_limits<std::int32_t>::min()));
    EXPECT_EQ(data[0], 0x5A);
    // A frozen buffer would show up here as "#255" instead of "#0".
    EXPECT_EQ(Describe(*root), before) << "no child added, no buffer frozen";
}

TEST_F(ValueAccessors, AttributeLevelFormsWorkOnTheNodeItself)
{
    // These forms work on the attributes of the node they are given, without a child in between,
    // so here the root carries the values.
    XmlNode& node = *root;
    ASSERT_TRUE(SetIntAttribute(node, "Gain", -3));
    ASSERT_TRUE(SetDwordAttribute(node, "Mask", 4294967294u));
    ASSERT_TRUE(SetFloatAttribute(node, "Pan", 0.25f));
    ASSERT_TRUE(SetDoubleAttribute(node, "Rate", 44100.0));
    const std::uint8_t bytes[] = {0xC0, 0xDE};
    ASSERT_TRUE(SetBinaryAttribute(node, "Code", bytes, 2));
    // Replaces the value of "Gain" set above. The first spelling and its place in the list remain,
    // as the final text shows.
    ASSERT_TRUE(SetIntAttribute(node, "GAIN", 4));

    std::int32_t gain = 0;
    std::uint32_t mask = 0;
    float pan = 0;
    double rate = 0;
    std::uint8_t code[2] = {};
    EXPECT_TRUE(GetIntAttribute(node, "gain", gain));
    EXPECT_TRUE(GetDwordAttribute(node, "mask", mask));
    EXPECT_TRUE(GetFloatAttribute(node, "pan", pan));
    EXPECT_TRUE(GetDoubleAttribute(node, "rate", rate));
    EXPECT_EQ(GetBinaryAttribute(node, "code", code, 2), 2);
    EXPECT_EQ(gain, 4);
    EXPECT_EQ(mask, 4294967294u);
    EXPECT_EQ(pan, 0.25f);
    EXPECT_EQ(rate, 44100.0);
    EXPECT_EQ(code[1], 0xDE);
    // The mask appears as -2, the signed form of 4294967294. "#255" marks the code text, which
    // reading as binary freezes, and a capacity of 8 is what five attributes reach by doubling
    // from 1.
    EXPECT_EQ(Describe(node),
              "Preset#0{Gain#0=4#0 Mask#0=-2#0 Pan#0=0.25#0 Rate#0=44100#0 Code#0=C0DE#255 /8}[]");
    EXPECT_EQ(root->base.firstChild, nullptr);
}

} // namespace
} // namespace sorvanta
