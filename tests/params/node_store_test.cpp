// The node store through the reader and writer: texts in the children's
// "Value", names and pointers paired by the type list, missing entries.
#include <gtest/gtest.h>

#include "nodes/node_lifetime.h"
#include "nodes/node_tree.h"
#include "nodes/value_accessors.h"
#include "tests/nodes/heap_accounting.h"
#include "tests/nodes/tree_inspection.h"
#include "tests/params/all_types.h"

namespace sorvanta::testing {
namespace {

// Runs WriteParameters and ReadParameters against a tree in memory, then checks the children under
// the root, their texts and the variables read back. The fixture's store names that root and
// nothing else, so no file or registry takes part. Tests either write and inspect the tree, or
// plant child texts with SetStringValue and read them. ValueText turns an absent child into
// "<missing>", which keeps it apart from an empty text.
std::string ValueText(const XmlNode& node, const char* child)
{
    ScopedXmlString text;
    return GetStringValue(node, child, text.get()) ? std::string(text.view()) : "<missing>";
}

class NodeStore : public ::testing::Test {
protected:
    OwnedXmlNode root = MakeXmlNode("Preset");
    // Members are initialised in declaration order, so root must stay above store, which holds a
    // bare pointer to the node.
    StoreArguments store{nullptr, nullptr, nullptr, root.get()};
};

TEST_F(NodeStore, EverySevenTypesAsTextAndBack)
{
    AllTypes written;
    AllTypes::FillSample(written);
    ASSERT_EQ(written.Write(store), 1);

    const std::pair<const char*, const char*> texts[] = {
        {"U", "-1"},           {"D", "7"},           {"I", "-20"},           {"F", "0.1"},
        {"G", "0.123457"},     {"S", "hello, world"}, {"SIZE_LSS_B", "3"},   {"DATA_LSS_B", "00AB1F"},
    };
    for (const auto& [child, text] : texts) EXPECT_EQ(ValueText(*root, child), text) << child;
    // A block leaves no child under its own name: its size and its bytes are two separate
    // children. The hex text has no checksum byte here, unlike the profile store's.
    EXPECT_EQ(ValueText(*root, "B"), "<missing>");

    AllTypes read;
    read.Read(store);
    read.ExpectSample(0.123457);
}

TEST_F(NodeStore, EmptyAndUnknownTokensUseUpANameAndAPointerEach)
{
    const char* const names[] = {"A", "B", "C", "D"};
    std::uint32_t a = 1, b = 2, c = 3, d = 4;
    // The two spaces enclose an empty token, so the list has four: DWORD, empty, word, dword. B
    // falls to the empty one and C to "word", and neither makes a child; lower-case "dword" still
    // stores D.
    ASSERT_EQ(WriteParameters(nullptr, nullptr, nullptr, root.get(), names, "DWORD  word dword", &a, &b, &c, &d), 1);
    EXPECT_EQ(test_support::ChildNamesOf(*root), (std::vector<std::string>{"A", "D"}));

    a = b = c = d = 0;
    ReadParameters(nullptr, nullptr, nullptr, root.get(), names, "dword  WORD Dword", &a, &b, &c, &d);
    EXPECT_EQ(std::vector<std::uint32_t>({a, b, c, d}), (std::vector<std::uint32_t>{1, 0, 0, 4}));
}

TEST_F(NodeStore, ATypeListPastAThousandCharactersIsWalkedWhole)
{
    // A token of 2000 characters that names no type, then one that does.
    const std::string list = std::string(2000, 'W') + " DWORD";
    // Kept to show that walking the list does not alter the caller's text, for instance by cutting
    // it at the spaces.
    const std::string before = list;
    const char* const names[] = {"Long", "After"};
    std::uint32_t ignored = 1, after = 42;
    ASSERT_EQ(WriteParameters(nullptr, nullptr, nullptr, root.get(), names, list.c_str(), &ignored, &after), 1);
    EXPECT_EQ(test_support::ChildNamesOf(*root), std::vector<std::string>{"After"});
    after = 0;
    ReadParameters(nullptr, nullptr, nullptr, root.get(), names, list.c_str(), &ignored, &after);
    EXPECT_EQ(after, 42u);
    EXPECT_EQ(list, before);
}

TEST_F(NodeStore, MissingEntriesKeepDefaultsAndAMissingBlockIsEmpty)
{
    std::uint8_t sentinel = 0;
    AllTypes read;
    read.u = 100;
    read.i = -6;
    read.SetString("kept");
    read.b = LssBlock{5, &sentinel};  // not ours: the read must replace it, not free it
    read.Read(store);
    EXPECT_EQ(read.u, 100u);
    EXPECT_EQ(read.i, -6);
    // The string survives a missing child here, whereas the profile store empties it.
    EXPECT_EQ(read.s.view(), "kept");
    EXPECT_EQ(read.b.size, 0u);
    EXPECT_EQ(read.b.data, nullptr);
    EXPECT_TRUE(test_support::ChildNamesOf(*root).empty());
}

TEST_F(NodeStore, BlockBytesTheTextDoesNotReachAreZero)
{
    ASSERT_TRUE(SetStringValue(*root, "SIZE_LSS_B", "6"));
    ASSERT_TRUE(SetStringValue(*root, "DATA_LSS_B", "0102"));
    AllTypes read;
    read.Read(store);
    EXPECT_EQ(read.Block(), (std::vector<std::uint8_t>{1, 2, 0, 0, 0, 0}));
}

TEST_F(NodeStore, ABlockSizeThatCannotBeAllocatedFailsThatEntryAlone)
{
    ASSERT_TRUE(SetStringValue(*root, "SIZE_LSS_B", "-1"));  // 4294967295
    ASSERT_TRUE(SetStringValue(*root, "DATA_LSS_B", "0102"));
    ASSERT_TRUE(SetStringValue(*root, "D", "9"));
    AllTypes read;
    read.Read(store);
    EXPECT_EQ(read.b.size, 0u);
    EXPECT_EQ(read.b.data, nullptr);
    EXPECT_EQ(read.d, 9u);
}

TEST_F(NodeStore, AWriteThatRunsOutOfMemoryReportsIt)
{
    test_support::HeapAccounting heap;
    AllTypes written;
    AllTypes::FillSample(written);
    // Armed after FillSample, so that the sample's own allocations cannot use up the refusal.
    // RefusedOne then ties the 0 to it, and the second write shows that the tree left by the
    // failed one can still be written.
    heap.RefuseAllocation(3);
    EXPECT_EQ(written.Write(store), 0);
    ASSERT_TRUE(heap.RefusedOne());
    EXPECT_EQ(written.Write(store), 1);
}

} // namespace
} // namespace sorvanta::testing
