// One node's children and attributes: lookup by name, creation, attribute
// storage, and how a node and its subtree end.
#include "nodes/node_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nodes/attribute_array.h"
#include "nodes/node_lifetime.h"
#include "nodes/node_links.h"
#include "nodes/scoped_xml_string.h"
#include "tests/nodes/heap_accounting.h"
#include "tests/nodes/tree_inspection.h"

namespace sorvanta {
namespace {

using test_support::ChildNamesOf;
using test_support::HeapAccounting;
using test_support::LinksConsistent;
using test_support::Text;
using test_support::UseCountOf;

// Each test starts with two live blocks, the root node and its name, so a balance of 2 means that
// only the root is left.
class NodeTree : public ::testing::Test {
protected:
    HeapAccounting heap; // declared first, so it sees every block go
    OwnedXmlNode root = MakeXmlNode("Preset");

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
    // that return void, and this one returns a reference.
    XmlNode& Add(XmlNode& parent, const char* name)
    {
        XmlNode* child = AddChild(parent, name);
        EXPECT_NE(child, nullptr);
        return *child;
    }
    // The reference points into the node's attribute storage. A later Set on the same node that
    // has to grow that storage leaves it dangling, so tests read it before adding more or fetch
    // the attribute again.
    XmlAttribute& Set(XmlNode& node, const char* name, const char* value)
    {
        XmlAttribute* attribute = SetAttribute(node, name, value);
        EXPECT_NE(attribute, nullptr);
        return *attribute;
    }
};

TEST_F(NodeTree, FindChildTakesTheFirstMatchInAnyCase)
{
    EXPECT_EQ(FindChild(*root, "DryOut"), nullptr);
    XmlNode& first = Add(*root, "DryOut");
    Add(*root, "dryout");
    // The third spelling matches both children equally, so only their order in the list can decide
    // which one is returned.
    EXPECT_EQ(FindChild(*root, "DRYOUT"), &first);
    // One character short and one too long: neither a prefix of the stored name nor an extension
    // of it may count as a match.
    EXPECT_EQ(FindChild(*root, "DryOu"), nullptr);
    EXPECT_EQ(FindChild(*root, "DryOutX"), nullptr);
}

TEST_F(NodeTree, FindChildLooksOnlyOneLevelDown)
{
    // "Delay" is a grandchild of the root here, so a lookup that descended would find it.
    Add(Add(*root, "Group"), "Delay");
    EXPECT_EQ(FindChild(*root, "Delay"), nullptr);
}

TEST_F(NodeTree, NullNamesMatchOnlyTheEmptyName)
{
    XmlNode& unnamed = Add(*root, "x");
    // Releasing sets the name's pointer to null while the node stays linked, which gives a child
    // that has no name buffer at all.
    ReleaseString(unnamed.name);
    XmlAttribute& attribute = Set(unnamed, "y", "1");
    ReleaseString(attribute.name);

    // A null name reads as empty text, so "" finds it. The old names must no longer match, which
    // shows that the lookup does not keep them anywhere else.
    EXPECT_EQ(FindChild(*root, ""), &unnamed);
    EXPECT_EQ(FindChild(*root, "x"), nullptr);
    EXPECT_EQ(FindAttribute(unnamed, ""), &attribute);
    EXPECT_EQ(FindAttribute(unnamed, "y"), nullptr);
}

TEST_F(NodeTree, AddChildBuildsAnEmptyNodeOfOursAtTheTail)
{
    XmlNode& first = Add(*root, "DryOut");
    EXPECT_EQ(root->base.firstChild, &first.base);
    EXPECT_EQ(root->base.lastChild, &first.base);

    XmlNode& second = Add(*root, "DryOut"); // no check for an existing name
    EXPECT_EQ(root->base.lastChild, &second.base);
    EXPECT_EQ(first.base.nextSibling, &second.base);
    EXPECT_EQ(ChildNamesOf(*root), (std::vector<std::string>{"DryOut", "DryOut"}));

    // The table matters because slot 0 of a node's own table decides how that node is destroyed
    // and its memory released.
    EXPECT_EQ(second.base.table, &ModuleNodeTable());
    EXPECT_EQ(second.base.firstChild, nullptr);
    EXPECT_EQ(second.base.lastChild, nullptr);
    // A new node has no attribute block; the first attribute allocates one. The block counts in
    // the destruction tests rely on this.
    EXPECT_EQ(second.attributes.begin, nullptr);
    EXPECT_EQ(second.attributes.end, nullptr);
    EXPECT_EQ(second.attributes.storageEnd, nullptr);
    EXPECT_EQ(second.spare, 0u);
    EXPECT_TRUE(LinksConsistent(root->base));
}

TEST_F(NodeTree, AddChildSharesTheCallersNameBuffer)
{
    ScopedXmlString name;
    ASSERT_TRUE(AssignText(name.get(), "ExVol", 5));

    XmlNode* added = AddChild(*root, name.get());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->name.chars, name.get().chars);
    // The count holds the users beyond the first: 0 is a sole owner, and 1 means two holders, here
    // the caller's string and the node's name.
    EXPECT_EQ(UseCountOf(name.get()), 1);
}

TEST_F(NodeTree, SetAttributeReplacesInAnyCaseAndKeepsTheSpelling)
{
    XmlNode& child = Add(*root, "Delay");
    Set(child, "Value", "6");
    Set(child, "Other", "x");
    // This reference survives the SetAttribute below because replacing a value does not move the
    // storage; only an append to full storage does.
    const XmlAttribute& value = child.attributes.begin[0];

    // Getting the address of slot 0 back shows that the value was changed in place and that no
    // second attribute was appended.
    EXPECT_EQ(SetAttribute(child, "VALUE", "12"), &value);
    EXPECT_EQ(Text(value.name), "Value");
    EXPECT_EQ(Text(value.value), "12");
    EXPECT_EQ(AttributeCount(child.attributes), 2u);
}

TEST_F(NodeTree, AttributeStorageGrowsOneTwoFourEight)
{
    XmlNode& child = Add(*root, "Delay");
    // Capacity after each append. The third one finds 2 of 2 slots used and doubles to 4, the
    // fifth goes to 8 and the ninth to 16.
    const std::size_t expectedCapacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    std::vector<std::string> expectedNames;
    for (std::size_t k = 0; k < std::size(expectedCapacity); ++k) {
        const std::string name = "a" + std::to_string(k);
        XmlAttribute& added = Set(child, name.c_str(), std::to_string(k).c_str());
        expectedNames.push_back(name);
        // Checked after each append, so the returned pointer must refer to the new storage even
        // when that append caused a move.
        EXPECT_EQ(&added, child.attributes.end - 1);
        EXPECT_EQ(static_cast<std::size_t>(child.attributes.storageEnd - child.attributes.begin),
                  expectedCapacity[k]);
    }
    std::vector<std::string> names;
    for (const XmlAttribute* at = child.attributes.begin; at != child.attributes.end; ++at) {
        // Attribute "a3" was given the value "3", so dropping the first letter of the name must
        // give the value. This shows that names and values stayed paired through four moves.
        EXPECT_EQ(Text(at->value), Text(at->name).substr(1));
        names.push_back(Text(at->name));
    }
    EXPECT_EQ(names, expectedNames);
}

TEST_F(NodeTree, GrowingCopiesTheAttributesUnderTheSharingRules)
{
    XmlNode& child = Add(*root, "Delay");
    ScopedXmlString held;
    ASSERT_TRUE(AssignText(held.get(), "shared", 6));
    XmlAttribute* first = SetAttribute(child, "a", held.get());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(UseCountOf(held.get()), 1);
    // This append already moves "a" once, from capacity 1 to 2, and fills the storage, so that
    // adding "c" has to move both attributes.
    Set(child, "b", "frozen");
    // The value has a single owner, so it is frozen in place; the pointer noted next is that of
    // the frozen buffer itself.
    ASSERT_TRUE(MakeUnshareable(child.attributes.begin[1].value));
    const char* frozenChars = child.attributes.begin[1].value.chars;

    Set(child, "c", "3"); // 2 -> 4

    EXPECT_EQ(child.attributes.begin[0].value.chars, held.get().chars);
    EXPECT_EQ(UseCountOf(held.get()), 1) << "shared once by the copy, released once with the old storage";
    EXPECT_NE(child.attributes.begin[1].value.chars, frozenChars) << "a frozen buffer is copied, not shared";
    // The freeze is not inherited: the copy starts as an ordinary buffer with one owner and can be
    // shared again.
    EXPECT_EQ(UseCountOf(child.attributes.begin[1].value), 0);
    EXPECT_EQ(Text(child.attributes.begin[1].value), "frozen");
}

TEST_F(NodeTree, NameAndValueFromTheStorageBeingReplaced)
{
    XmlNode& child = Add(*root, "Delay");
    Set(child, "Value", "7");
    // Frozen strings cannot be shared with the new storage, so growing has to copy them and free
    // the originals. With ordinary buffers the text would survive the move, and reading the
    // arguments too late would go unnoticed.
    ASSERT_TRUE(MakeUnshareable(child.attributes.begin[0].name));
    ASSERT_TRUE(MakeUnshareable(child.attributes.begin[0].value));
    // Refers to slot 0 of the storage about to be replaced, so it must not be used after the
    // SetAttribute call.
    const XmlAttribute& old = child.attributes.begin[0];

    // Full storage: the append moves everything before it is done.
    XmlAttribute* added = SetAttribute(child, old.value, old.name);

    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Text(added->name), "7");
    EXPECT_EQ(Text(added->value), "Value");
    EXPECT_EQ(Text(child.attributes.begin[0].name), "Value");
}

TEST_F(NodeTree, GetAttributeCopiesTheValueOrLeavesTheResultAlone)
{
    XmlNode& child = Add(*root, "Delay");
    Set(child, "Value", "12");
    ScopedXmlString out;
    ASSERT_TRUE(AssignText(out.get(), "previous", 8));
    // A plain copy of the pointer and sizes that takes no share in the buffer. It serves only for
    // the bytewise comparison below, which would also notice a changed length or capacity.
    const XmlString before = out.get();

    EXPECT_FALSE(GetAttribute(child, "Missing", out.get()));
    EXPECT_EQ(std::memcmp(&out.get(), &before, sizeof before), 0);

    const long freesBefore = heap.Frees();
    EXPECT_TRUE(GetAttribute(child, "value", out.get()));
    EXPECT_EQ(out.view(), "12");
    // The value is not duplicated: the result shares the attribute's buffer, so a successful read
    // raises that buffer's use count.
    EXPECT_EQ(out.get().chars, child.attributes.begin[0].value.chars);
    EXPECT_EQ(heap.Frees(), freesBefore + 1) << "the previous buffer was released";
}

// A slot 0 that notes which node ends, then runs ours.
std::vector<std::string> g_destroyed;
void* SORVANTA_THISCALL RecordingDestroy(XmlNodeBase* self, std::uint32_t flags) noexcept
{
    // The name has to be read before the real destructor runs, because that releases it.
    g_destroyed.push_back(Text(AsXmlNode(self)->name));
    return ModuleNodeTable().scalarDeletingDestructor(self, flags);
}
const XmlNodeTable kRecordingTable{&RecordingDestroy};

TEST_F(NodeTree, DestroyingALinkedNodeEndsItsSubtreeFrontToBack)
{
    // The list is a global that outlives each test, so entries from an earlier run have to go
    // first.
    g_destroyed.clear();
    Add(*root, "before");
    XmlNode& doomed = Add(*root, "doomed");
    Add(*root, "after");
    for (const char* name : {"c1", "c2", "c3"}) {
        XmlNode& child = Add(doomed, name);
        // Replacing the table on children and grandchildren alike shows that each node is ended
        // through its own slot 0 and not by a direct call to our destructor.
        child.base.table = &kRecordingTable;
        Set(child, "Value", name);
        Add(child, (std::string(name) + "g").c_str()).base.table = &kRecordingTable;
    }
    // Taken once the tree is complete. The expected drop is the 2 blocks of "doomed" plus 7 for
    // each of its three children, 23 in all.
    const long balance = heap.Balance();

    DeleteXmlNode(&doomed.base);

    // Nodes are noted on entry, before their own children are ended, so "c1" comes before "c1g"
    // although the memory of "c1g" goes first.
    EXPECT_EQ(g_destroyed, (std::vector<std::string>{"c1", "c1g", "c2", "c2g", "c3", "c3g"}));
    EXPECT_EQ(ChildNamesOf(*root), (std::vector<std::string>{"before", "after"}));
    EXPECT_TRUE(LinksConsistent(root->base));
    // Per child: node, name, attribute storage, its name and value; per grandchild: node and name.
    EXPECT_EQ(heap.Balance(), balance - 2 - 3 * (5 + 2));
}

TEST_F(NodeTree, DestructionReleasesNameThenAttributesThenChildren)
{
    XmlNode& doomed = Add(*root, "doomed");
    Set(doomed, "a", "1");
    Set(doomed, "b", "2");
    XmlNode& child = Add(doomed, "child");
    // The use count byte sits in front of the characters, so chars - 1 is the start of the
    // allocated block. The addresses are collected before the deletion and afterwards only
    // compared, never followed.
    const std::vector<const void*> expected = {
        doomed.name.chars - 1,
        doomed.attributes.begin[0].value.chars - 1, doomed.attributes.begin[0].name.chars - 1,
        doomed.attributes.begin[1].value.chars - 1, doomed.attributes.begin[1].name.chars - 1,
        doomed.attributes.begin,
        child.name.chars - 1, &child,
        &doomed,
    };
    // Building the tree has already freed blocks, such as the one-slot storage outgrown when "b"
    // was added, so the comparison starts behind those.
    const std::size_t freedBefore = heap.FreedBlocks().size();

    DeleteXmlNode(&doomed.base);

    const std::vector<const void*> freed(heap.FreedBlocks().begin() + freedBefore, heap.FreedBlocks().end());
    EXPECT_EQ(freed, expected);
}

TEST_F(NodeTree, SlotZeroWithoutTheFreeBitKeepsTheNodesMemory)
{
    // This node lives on the stack, so passing its address to the heap's free would be an error;
    // only what it owns may be released.
    XmlNode embedded{};
    embedded.base.table = &ModuleNodeTable();
    ASSERT_TRUE(AssignText(embedded.name, "embedded", 8));
    Set(embedded, "Value", "1");
    Add(Add(embedded, "c1"), "g");
    Add(embedded, "c2");
    InsertChild(root->base, &embedded.base, nullptr);

    // Flags of 0 ask for destruction without freeing the node itself, and the call hands the same
    // address back.
    EXPECT_EQ(embedded.base.table->scalarDeletingDestructor(&embedded.base, 0), &embedded.base);

    EXPECT_EQ(heap.Balance(), 2) << "only the root's node and name are left";
    EXPECT_EQ(embedded.name.chars, nullptr);
    EXPECT_EQ(embedded.attributes.begin, nullptr);
    EXPECT_EQ(embedded.attributes.storageEnd, nullptr);
    EXPECT_EQ(embedded.base.firstChild, nullptr);
    EXPECT_EQ(embedded.base.lastChild, nullptr);
    // The node also has to unlink itself. The fixture's root outlives this local variable and
    // would otherwise walk into a dead object when it is destroyed.
    EXPECT_EQ(embedded.base.parent, nullptr);
    EXPECT_EQ(root->base.firstChild, nullptr);
}

TEST_F(NodeTree, DestroyingTheRootFreesEveryBlock)
{
    XmlNode& a = Add(*root, "a");
    Set(a, "Value", "1");
    Add(Add(a, "b"), "c");
    Set(*root, "Version", "3");
    // Ended here rather than by the fixture, so that the balance can be read afterwards. Zero
    // includes the root's own two blocks.
    root.reset();
    EXPECT_EQ(heap.Balance(), 0);
}

} // namespace
} // namespace sorvanta
