// Linking nodes into and out of a node's child list. None of these
// allocates or destroys anything.
#pragma once

#include "nodes/xml_node.h"

namespace sorvanta {

// Links `child` into `parent`'s list right after `after`, or at the tail
// when `after` is null or not a child of `parent`. A child that is linked
// elsewhere (or here) is unlinked first, so it moves. Null changes nothing,
// and so does a `child` that is `parent` itself or one of its ancestors:
// linking it would make the tree a cycle.
void InsertChild(XmlNodeBase& parent, XmlNodeBase* child, XmlNodeBase* after) noexcept;

// Unlinks `child` from `parent`'s list without destroying it; a node that
// is not in the list (or null) changes nothing.
void RemoveChild(XmlNodeBase& parent, XmlNodeBase* child) noexcept;

inline XmlNodeBase* FirstChild(const XmlNodeBase& node) noexcept
{
    return node.firstChild;
}

inline XmlNodeBase* NextSibling(const XmlNodeBase& node) noexcept
{
    return node.nextSibling;
}

} // namespace sorvanta
