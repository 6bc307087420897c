// The element tree that the host shares with the plug-in in memory.
//
// The host and the plug-in each run their own code on the same objects, so
// these structs are the binary contract, field for field: 32-bit pointers
// and 4-byte alignment on the Windows build, checked below. They are plain
// data on purpose. A C++ class with a virtual destructor would get the
// compiler's own table (two destructor slots, another calling convention);
// the host expects a table with exactly one slot, so the table is an
// ordinary struct of one function pointer that we fill ourselves. The
// "derived" node holds its linking part as its first member, which keeps
// every struct standard-layout and makes a base pointer convertible to a
// node pointer.
//
// The operations on these structs are in node_links.h, node_tree.h,
// node_lifetime.h and value_accessors.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "nodes/xml_string.h"

// Member functions on 32-bit Windows pass `this` in ECX; the host calls
// slot 0 that way.
#if defined(_WIN32) && !defined(_WIN64)
#define SORVANTA_THISCALL __thiscall
#else
#define SORVANTA_THISCALL
#endif

// Slot 0 may hold the other side's destructor, defined with that side's
// own types: a call through it crosses a binary boundary, so the checker
// of function types (which compares this compiler's type records) is off
// for the functions that make such calls.
#if defined(__clang__)
#define SORVANTA_CALLS_ACROSS_THE_BOUNDARY __attribute__((no_sanitize("function")))
#else
#define SORVANTA_CALLS_ACROSS_THE_BOUNDARY
#endif

struct XmlNodeBase;

// Slot 0, the scalar deleting destructor: destroys the node and, when bit 0
// of `flags` is set, frees its memory. Returns `self`.
using XmlNodeDestructor = void*(SORVANTA_THISCALL*)(XmlNodeBase* self, std::uint32_t flags);

struct XmlNodeTable {
    XmlNodeDestructor scalarDeletingDestructor;
};

// The linking part of every node. A node without children has both child
// links null; an unlinked node has `parent` and `nextSibling` null.
struct XmlNodeBase {
    const XmlNodeTable* table;  // the table of whichever side built the node
    XmlNodeBase* firstChild;
    XmlNodeBase* nextSibling;   // within the parent's child list
    XmlNodeBase* parent;
    XmlNodeBase* lastChild;
};

// A name/value pair, stored by value in its node's attribute array.
struct XmlAttribute {
    XmlString name;
    XmlString value;
};

// The attributes in insertion order, in the host runtime's vector layout.
// All three pointers are null while no storage was ever allocated.
struct XmlAttributeArray {
    std::uint8_t allocator;  // the allocator object; empty, never read
    std::uint8_t padding[3];
    XmlAttribute* begin;
    XmlAttribute* end;         // one past the last attribute
    XmlAttribute* storageEnd;  // one past the allocated storage
};

struct XmlNode {
    XmlNodeBase base;
    XmlAttributeArray attributes;
    XmlString name;
    std::uint32_t spare;  // zero in nodes we build; nothing here reads it
};

static_assert(std::is_standard_layout_v<XmlNodeBase> && std::is_trivially_copyable_v<XmlNodeBase>);
static_assert(std::is_standard_layout_v<XmlAttribute> && std::is_trivially_copyable_v<XmlAttribute>);
static_assert(std::is_standard_layout_v<XmlAttributeArray> && std::is_trivially_copyable_v<XmlAttributeArray>);
static_assert(std::is_standard_layout_v<XmlNode> && std::is_trivially_copyable_v<XmlNode>);
static_assert(std::is_standard_layout_v<XmlNodeTable>);
static_assert(offsetof(XmlNode, base) == 0, "a base pointer must convert to its node");
static_assert(alignof(XmlNode) <= 8 && alignof(XmlAttribute) <= 8 && alignof(XmlNodeTable) <= 8,
              "the shared heap aligns blocks to 8 bytes");

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(XmlNodeTable) == 4);

static_assert(sizeof(XmlNodeBase) == 20);
static_assert(offsetof(XmlNodeBase, table) == 0);
static_assert(offsetof(XmlNodeBase, firstChild) == 4);
static_assert(offsetof(XmlNodeBase, nextSibling) == 8);
static_assert(offsetof(XmlNodeBase, parent) == 12);
static_assert(offsetof(XmlNodeBase, lastChild) == 16);

static_assert(sizeof(XmlAttribute) == 32);
static_assert(offsetof(XmlAttribute, name) == 0);
static_assert(offsetof(XmlAttribute, value) == 16);

static_assert(sizeof(XmlAttributeArray) == 16);
static_assert(offsetof(XmlAttributeArray, begin) == 4);
static_assert(offsetof(XmlAttributeArray, end) == 8);
static_assert(offsetof(XmlAttributeArray, storageEnd) == 12);

static_assert(sizeof(XmlNode) == 56);
static_assert(offsetof(XmlNode, attributes) == 20);
static_assert(offsetof(XmlNode, attributes.begin) == 24);
static_assert(offsetof(XmlNode, attributes.end) == 28);
static_assert(offsetof(XmlNode, attributes.storageEnd) == 32);
static_assert(offsetof(XmlNode, name) == 36);
static_assert(offsetof(XmlNode, name.chars) == 40);
static_assert(offsetof(XmlNode, spare) == 52);
#endif

namespace sorvanta {

// Bit 0 of slot 0's flags: free the node's memory after destroying it.
constexpr std::uint32_t kFreeAfterDestroy = 1;

// Every node in a child list is a whole XmlNode.
inline XmlNode* AsXmlNode(XmlNodeBase* base) noexcept
{
    return reinterpret_cast<XmlNode*>(base);
}

inline const XmlNode* AsXmlNode(const XmlNodeBase* base) noexcept
{
    return reinterpret_cast<const XmlNode*>(base);
}

} // namespace sorvanta
