// Reading a tree back in tests: its shape as text, and its link invariants.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nodes/xml_node.h"

namespace sorvanta::test_support {

std::string Text(const XmlString& string);
std::uint8_t UseCountOf(const XmlString& string);

std::vector<const XmlNodeBase*> ChildrenOf(const XmlNodeBase& node);
std::vector<std::string> ChildNamesOf(const XmlNode& node);

// The whole subtree as text, with every string's use count and the
// attribute storage's capacity, for comparing a tree before and after:
//   root{a=1#0 b=x#1 /2}[child{Value=5#0 /1}[]]
std::string Describe(const XmlNode& node);

// Both child links null or both set; every child names this node as parent;
// the last child ends the list; recursively.
::testing::AssertionResult LinksConsistent(const XmlNodeBase& node);

} // namespace sorvanta::test_support
