// A node's attribute storage: copying, appending and destroying attributes
// in the host runtime's vector layout, on the shared heap.
#pragma once

#include <cstddef>

#include "nodes/xml_node.h"

namespace sorvanta {

inline std::size_t AttributeCount(const XmlAttributeArray& attributes) noexcept
{
    return static_cast<std::size_t>(attributes.end - attributes.begin);
}

// `target` (empty) becomes a copy of `source`, name first. False when
// memory runs out; `target` is then empty again.
bool CopyAttribute(XmlAttribute& target, const XmlAttribute& source) noexcept;

// Releases the value, then the name.
void DestroyAttribute(XmlAttribute& attribute) noexcept;

// Appends a copy of `source`. Full (or absent) storage of n attributes is
// replaced by storage for n + max(n, 1), into which the old attributes are
// copied in order before the old ones are destroyed and their storage freed.
// False when memory runs out; the array is then exactly as it was.
bool AppendAttribute(XmlAttributeArray& attributes, const XmlAttribute& source) noexcept;

// Destroys every attribute from first to last, frees the storage and nulls
// the three pointers.
void DestroyAttributes(XmlAttributeArray& attributes) noexcept;

} // namespace sorvanta
