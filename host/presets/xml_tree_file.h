// XML preset files as node trees of the layout shared with the plug-in:
// element for node and attribute for attribute, in document order. Text,
// comments and declarations have no place in such a tree and are left out.
#pragma once

#include <string>

#include "nodes/node_lifetime.h"
#include "nodes/xml_node.h"

namespace sorvanta::host {

// The tree of the document's root element. Throws HostError naming
// `origin` when `text` is not well-formed XML or has no element.
OwnedXmlNode ParseXmlTree(const std::string& text, const std::string& origin);

// The file `path` read and parsed as above. Throws HostError.
OwnedXmlNode ReadXmlTree(const std::string& path);

// An XML document (UTF-8, with a declaration, indented) holding `root`
// and everything below it.
std::string FormatXmlTree(const XmlNode& root);

} // namespace sorvanta::host
