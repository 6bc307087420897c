/*
 * Turns strings, child lists and whole subtrees into plain standard values that tests can compare,
 * and checks that a subtree's links agree with one another. One walk over the children serves both
 * the name list and the recursive text form. The link check follows the raw pointers itself and
 * stops at the first mismatch. Nothing here changes the tree or takes a share in its strings, and
 * the node pointers handed out remain the tree's.
 */
#include "tests/nodes/tree_inspection.h"

#include "nodes/attribute_array.h"
#include "nodes/node_links.h"

namespace sorvanta::test_support {

std::string Text(const XmlString& string)
{
    return {TextOf(string), LengthOf(string)};
}

std::uint8_t UseCountOf(const XmlString& string)
{
    // The count is the byte just before the characters, so the string must have a buffer; a null
    // one has no count to read.
    return reinterpret_cast<const std::uint8_t*>(string.chars)[-1];
}

std::vector<const XmlNodeBase*> ChildrenOf(const XmlNodeBase& node)
{
    std::vector<const XmlNodeBase*> children;
    for (const XmlNodeBase* child = FirstChild(node); child != nullptr; child = NextSibling(*child)) {
        children.push_back(child);
    }
    return children;
}

std::vector<std::string> ChildNamesOf(const XmlNode& node)
{
    std::vector<std::string> names;
    for (const XmlNodeBase* child : ChildrenOf(node.base)) {
        names.push_back(Text(AsXmlNode(child)->name));
    }
    return names;
}

namespace {

std::string WithUseCount(const XmlString& string)
{
    // Null strings are marked "#null" because they have no count byte, which also keeps them apart
    // from an empty buffer, shown as "#0".
    return Text(string) + (string.chars != nullptr ? "#" + std::to_string(UseCountOf(string)) : "#null");
}

} // namespace

std::string Describe(const XmlNode& node)
{
    std::string text = WithUseCount(node.name) + "{";
    for (const XmlAttribute* at = node.attributes.begin; at != node.attributes.end; ++at) {
        text += WithUseCount(at->name) + "=" + WithUseCount(at->value) + " ";
    }
    text += "/" + std::to_string(node.attributes.storageEnd - node.attributes.begin) + "}[";
    for (const XmlNodeBase* child : ChildrenOf(node.base)) {
        text += Describe(*AsXmlNode(child)) + ",";
    }
    return text + "]";
}

::testing::AssertionResult LinksConsistent(const XmlNodeBase& node)
{
    if ((node.firstChild == nullptr) != (node.lastChild == nullptr)) {
        return ::testing::AssertionFailure() << "only one of the child links is set";
    }
    const XmlNodeBase* last = nullptr;
    for (const XmlNodeBase* child = node.firstChild; child != nullptr; child = child->nextSibling) {
        if (child->parent != &node) {
            return ::testing::AssertionFailure() << "a child names another parent";
        }
        if (auto inner = LinksConsistent(*child); !inner) {
            return inner;
        }
        last = child;
    }
    // For an empty list both are null. Otherwise this catches a tail pointer that was not updated
    // after an insertion or a removal.
    if (last != node.lastChild) {
        return ::testing::AssertionFailure() << "lastChild is not the end of the list";
    }
    return ::testing::AssertionSuccess();
}

} // namespace sorvanta::test_support
