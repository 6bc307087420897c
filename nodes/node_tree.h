// Looking up and extending one node: its direct children by name and its
// own attributes. Names match without regard to ASCII letter case, and the
// first match in list order wins; nothing searches deeper than one level.
//
// Operations that allocate report running out of memory by their result
// (null or false) and then leave the tree as it was: an exception must not
// reach the host, which cannot unwind our frames.
#pragma once

#include "nodes/string_ref.h"
#include "nodes/xml_node.h"

namespace sorvanta {

XmlNode* FindChild(XmlNode& node, StringRef name) noexcept;
const XmlNode* FindChild(const XmlNode& node, StringRef name) noexcept;

// Appends a new child named `name` at the tail, whether or not a child of
// that name exists; null when memory runs out.
XmlNode* AddChild(XmlNode& node, StringRef name) noexcept;

XmlAttribute* FindAttribute(XmlNode& node, StringRef name) noexcept;
const XmlAttribute* FindAttribute(const XmlNode& node, StringRef name) noexcept;

// The first attribute matching `name` gets a copy of `value` and keeps its
// own spelling; without one, a new attribute is appended. Returns the
// attribute that now holds the value; null when memory runs out.
XmlAttribute* SetAttribute(XmlNode& node, StringRef name, StringRef value) noexcept;

// `out` becomes a copy of the first matching attribute's value (its old
// buffer released). False, with `out` untouched, when there is none or
// memory runs out.
bool GetAttribute(const XmlNode& node, StringRef name, XmlString& out) noexcept;

} // namespace sorvanta
