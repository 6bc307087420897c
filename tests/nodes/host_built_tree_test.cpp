// A tree as the host builds it, with the host's own code: its own layouts,
// its own one-slot table and destructor, its own buffers from the runtime's
// malloc. The module reads it, extends it and replaces values in it; then
// the host destroys the whole tree through slot 0, which has to reach the
// module's destructor for the nodes the module added and the host's again
// for a host node that ended up below one of them.
//
// Nothing in the host half below uses the module's node code or types.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <malloc.h>
#endif

#include "nodes/node_links.h"
#include "nodes/node_tree.h"
#include "nodes/value_accessors.h"
#include "tests/nodes/heap_accounting.h"

namespace host_side {

#if defined(_WIN32) && !defined(_WIN64)
#define HOST_MEMBER_CALL __thiscall
#else
#define HOST_MEMBER_CALL
#endif

// Slot 0 of a node the module built holds the module's destructor, typed
// with the module's own structs: the host calls it through its own type, as
// a host from another compiler does, which clang's function-type check
// would take for a mismatch.
#if defined(__clang__)
#define HOST_CALLS_MODULE_CODE __attribute__((no_sanitize("function")))
#else
#define HOST_CALLS_MODULE_CODE
#endif

struct NodeBase;
using DeletingDestructor = void*(HOST_MEMBER_CALL*)(NodeBase* self, unsigned flags);

struct String {
    unsigned char allocator;
    unsigned char padding[3];
    char* ptr;
    std::size_t len;
    std::size_t res;
};

struct NodeBase {
    const DeletingDestructor* vtable;
    NodeBase* first;
    NodeBase* next;
    NodeBase* parent;
    NodeBase* last;
};

struct Attribute {
    String name;
    String value;
};

struct Node {
    NodeBase base;
    unsigned char allocator;
    unsigned char padding[3];
    Attribute* first;
    Attribute* last;
    Attribute* end;
    String name;
    unsigned spare;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(NodeBase) == 20 && sizeof(Node) == 56 && sizeof(Attribute) == 32 && sizeof(String) == 16);
static_assert(offsetof(Node, first) == 24 && offsetof(Node, name) == 36 && offsetof(Node, spare) == 52);
#endif

long g_mallocs = 0;
long g_frees = 0;
std::vector<std::string> g_destroyed;

void* Allocate(std::size_t bytes)
{
    ++g_mallocs;
    return std::malloc(bytes);
}

void Free(void* block)
{
    ++g_frees;
    std::free(block);
}

unsigned char& Refs(const String& s)
{
    return reinterpret_cast<unsigned char*>(s.ptr)[-1];
}

String Text(const char* text)
{
    const std::size_t length = std::strlen(text);
    auto* block = static_cast<char*>(Allocate(length + 2));
    block[0] = 0;
    std::memcpy(block + 1, text, length + 1);
    return String{0, {}, block + 1, length, length};
}

void Share(String& target, String& source)
{
    ++Refs(source);
    target = source;
}

void Release(String& s)
{
    if (s.ptr != nullptr) {
        if (Refs(s) == 0 || Refs(s) == 255) {
            Free(s.ptr - 1);
        } else {
            --Refs(s);
        }
    }
    s.ptr = nullptr;
    s.len = s.res = 0;
}

std::string Read(const String& s)
{
    return s.ptr != nullptr ? std::string(s.ptr, s.len) : std::string();
}

void Unlink(NodeBase* parent, NodeBase* child)
{
    NodeBase* previous = nullptr;
    for (NodeBase* at = parent->first; at != nullptr; previous = at, at = at->next) {
        if (at == child) {
            (previous != nullptr ? previous->next : parent->first) = child->next;
            if (parent->last == child) {
                parent->last = previous;
            }
            child->next = nullptr;
            child->parent = nullptr;
            return;
        }
    }
}

void Append(NodeBase* parent, NodeBase* child)
{
    child->parent = parent;
    if (parent->last != nullptr) {
        parent->last->next = child;
    } else {
        parent->first = child;
    }
    parent->last = child;
}

HOST_CALLS_MODULE_CODE void* HOST_MEMBER_CALL Destroy(NodeBase* self, unsigned flags)
{
    Node* node = reinterpret_cast<Node*>(self);
    g_destroyed.push_back(Read(node->name));
    Release(node->name);
    for (Attribute* at = node->first; at != node->last; ++at) {
        Release(at->value);
        Release(at->name);
    }
    if (node->first != nullptr) {
        Free(node->first);
    }
    node->first = node->last = node->end = nullptr;
    if (self->parent != nullptr) {
        Unlink(self->parent, self);
    }
    for (NodeBase* child = self->first; child != nullptr;) {
        NodeBase* next = child->next;
        (*child->vtable)(child, 1);
        child = next;
    }
    if ((flags & 1) != 0) {
        Free(self);
    }
    return self;
}

const DeletingDestructor kTable[1] = {&Destroy};

// Attribute storage exactly as large as the attributes given: full.
Node* NewNode(const char* name, std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    auto* node = static_cast<Node*>(Allocate(sizeof(Node)));
    std::memset(node, 0, sizeof(Node));
    node->base.vtable = kTable;
    node->name = Text(name);
    if (attributes.size() > 0) {
        node->first = static_cast<Attribute*>(Allocate(attributes.size() * sizeof(Attribute)));
        node->last = node->first;
        for (const auto& [key, value] : attributes) {
            *node->last++ = Attribute{Text(key), Text(value)};
        }
        node->end = node->last;
    }
    return node;
}

std::vector<std::string> ChildNames(const NodeBase& node)
{
    std::vector<std::string> names;
    for (const NodeBase* child = node.first; child != nullptr; child = child->next) {
        names.push_back(Read(reinterpret_cast<const Node*>(child)->name));
    }
    return names;
}

::testing::AssertionResult Linked(const NodeBase& node)
{
    if ((node.first == nullptr) != (node.last == nullptr)) {
        return ::testing::AssertionFailure() << "one child link set";
    }
    const NodeBase* last = nullptr;
    for (const NodeBase* child = node.first; child != nullptr; child = child->next) {
        if (child->parent != &node) {
            return ::testing::AssertionFailure() << Read(reinterpret_cast<const Node*>(child)->name) << ": wrong parent";
        }
        if (auto inner = Linked(*child); !inner) {
            return inner;
        }
        last = child;
    }
    return last == node.last ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "last link";
}

} // namespace host_side

namespace sorvanta {
namespace {

TEST(HostBuiltTree, ModuleExtendsItAndTheHostDestroysItThroughSlotZero)
{
    namespace host = host_side;
    host::g_mallocs = host::g_frees = 0;
    host::g_destroyed.clear();
    test_support::HeapAccounting heap;

    // The host's tree: a root it keeps itself, and children on the heap.
    host::Node root{};
    root.base.vtable = host::kTable;
    root.name = host::Text("Preset");
    host::Node* dry = host::NewNode("DryOut", {{"Value", "100"}, {"Note", "host"}});
    host::Node* delay = host::NewNode("delay", {{"VALUE", "6"}});
    host::Node* group = host::NewNode("Group", {});
    host::Node* inner = host::NewNode("Inner", {{"Value", "0A0B"}});
    host::Append(&root.base, &dry->base);
    host::Append(&root.base, &delay->base);
    host::Append(&root.base, &group->base);
    host::Append(&group->base, &inner->base);
    host::String heldDelay{};
    host::Share(heldDelay, delay->first[0].value);
    host::String heldInner{};
    host::Share(heldInner, inner->first[0].value);
    host::String result = host::Text("old result");

    XmlNode& tree = *reinterpret_cast<XmlNode*>(&root);
    std::uint32_t value = 0;
    ASSERT_TRUE(GetDwordValue(tree, "DRYOUT", value));
    EXPECT_EQ(value, 100u);
    ASSERT_TRUE(GetDwordValue(tree, "Delay", value));
    EXPECT_EQ(value, 6u);

    ASSERT_TRUE(SetDwordValue(tree, "Delay", 12));
    ASSERT_TRUE(SetDwordValue(tree, "ExVol", 80));
    ASSERT_NE(SetAttribute(*reinterpret_cast<XmlNode*>(dry), "Extra", "x"), nullptr); // grows the host's storage
    ASSERT_NE(AddChild(*reinterpret_cast<XmlNode*>(group), "Added"), nullptr);
    XmlNode* exVol = FindChild(tree, "ExVol");
    ASSERT_NE(exVol, nullptr);
    InsertChild(exVol->base, reinterpret_cast<XmlNodeBase*>(inner), nullptr); // a host node below a module node
    ASSERT_TRUE(GetStringValue(tree, "dryout", *reinterpret_cast<XmlString*>(&result)));
    std::uint8_t bytes[2] = {};
    ASSERT_EQ(GetBinaryAttribute(*reinterpret_cast<XmlNode*>(inner), "value", bytes, 2), 2);
    EXPECT_EQ(bytes[1], 0x0B);

    // What the host sees, read with its own code.
    EXPECT_TRUE(host::Linked(root.base));
    EXPECT_EQ(host::ChildNames(root.base), (std::vector<std::string>{"DryOut", "delay", "Group", "ExVol"}));
    EXPECT_EQ(host::ChildNames(group->base), (std::vector<std::string>{"Added"}));
    const host::Node* exVolSeen = reinterpret_cast<const host::Node*>(root.base.last);
    EXPECT_NE(exVolSeen->base.vtable, host::kTable) << "the module's node carries the module's table";
    EXPECT_EQ(host::ChildNames(exVolSeen->base), (std::vector<std::string>{"Inner"}));
    EXPECT_EQ(exVolSeen->spare, 0u);
    ASSERT_EQ(exVolSeen->last - exVolSeen->first, 1);
    EXPECT_EQ(host::Read(exVolSeen->first[0].name), "Value");
    EXPECT_EQ(host::Read(exVolSeen->first[0].value), "80");

    EXPECT_EQ(host::Read(delay->first[0].name), "VALUE");
    EXPECT_EQ(host::Read(delay->first[0].value), "12");
    EXPECT_EQ(host::Refs(heldDelay), 0) << "the module released its hold on the old text";
    EXPECT_EQ(host::Read(heldDelay), "6");

    ASSERT_EQ(dry->last - dry->first, 3);
    EXPECT_EQ(dry->end - dry->first, 4);
    EXPECT_EQ(host::Read(dry->first[1].value), "host");
    EXPECT_EQ(host::Read(dry->first[2].name), "Extra");
    EXPECT_EQ(result.ptr, dry->first[0].value.ptr);
    EXPECT_EQ(host::Refs(result), 1);

    EXPECT_NE(inner->first[0].value.ptr, heldInner.ptr) << "unshared before its characters were read";
    EXPECT_EQ(host::Refs(inner->first[0].value), 255);
    EXPECT_EQ(host::Refs(heldInner), 0);

    // The host ends the tree; its root is its own, so no free bit.
    EXPECT_EQ((*root.base.vtable)(&root.base, 0), &root.base);

    EXPECT_EQ(host::g_destroyed, (std::vector<std::string>{"Preset", "DryOut", "delay", "Group", "Inner"}));
    EXPECT_EQ(root.base.first, nullptr);
    EXPECT_EQ(root.base.last, nullptr);
    EXPECT_EQ(root.name.ptr, nullptr);
    EXPECT_EQ(host::Refs(result), 0);
    EXPECT_EQ(host::Read(result), "100");
    host::Release(result);
    host::Release(heldDelay);
    host::Release(heldInner);

    EXPECT_EQ(host::g_mallocs + heap.Allocations(), host::g_frees + heap.Frees()) << "every block went back";
#if defined(_WIN32)
    EXPECT_EQ(_heapchk(), _HEAPOK);
#endif
}

} // namespace
} // namespace sorvanta
