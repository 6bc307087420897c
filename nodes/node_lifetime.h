// Making and ending nodes.
//
// Nodes end only through their own slot 0, because a node built by the host
// carries the host's table and must be destroyed by the host's code (and a
// node we built must be destroyed by ours, even when the host ends it).
#pragma once

#include <memory>

#include "nodes/string_ref.h"
#include "nodes/xml_node.h"

namespace sorvanta {

// The table of every node this module builds.
const XmlNodeTable& ModuleNodeTable() noexcept;

// Runs `node`'s own slot 0 with kFreeAfterDestroy: destroys its name and
// attributes, unlinks it from its parent, destroys its children front to
// back through their own slot 0, and frees it. Null does nothing.
void DeleteXmlNode(XmlNodeBase* node) noexcept;

struct XmlNodeDeleter {
    void operator()(XmlNode* node) const noexcept { DeleteXmlNode(&node->base); }
};
using OwnedXmlNode = std::unique_ptr<XmlNode, XmlNodeDeleter>;

// A new, unlinked node with this module's table, no children, no attribute
// storage and a copy of `name`; null when memory runs out.
OwnedXmlNode MakeXmlNode(StringRef name) noexcept;

} // namespace sorvanta
