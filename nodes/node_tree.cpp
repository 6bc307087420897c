/*
 * Looks up children and attributes by walking the node's list or array from the front, and extends
 * the node through InsertChild and AppendAttribute. SetAttribute searches first and appends only
 * on a miss. The attribute pointers handed out point into the array itself, so an append that has
 * to grow the storage invalidates earlier ones.
 */
#include "nodes/node_tree.h"

#include "nodes/attribute_array.h"
#include "nodes/node_lifetime.h"
#include "nodes/node_links.h"
#include "nodes/text_conversions.h"

namespace sorvanta {

const XmlNode* FindChild(const XmlNode& node, StringRef name) noexcept
{
    const char* wanted = name.CStr();
    for (const XmlNodeBase* child = FirstChild(node.base); child != nullptr; child = NextSibling(*child)) {
        if (EqualNoCase(TextOf(AsXmlNode(child)->name), wanted)) {
            return AsXmlNode(child);
        }
    }
    return nullptr;
}

XmlNode* FindChild(XmlNode& node, StringRef name) noexcept
{
    // Casting const away is sound here because the caller passed a non-const node.
    return const_cast<XmlNode*>(FindChild(static_cast<const XmlNode&>(node), name));
}

XmlNode* AddChild(XmlNode& node, StringRef name) noexcept
{
    OwnedXmlNode child = MakeXmlNode(name);
    if (child == nullptr) {
        return nullptr;
    }
    // A fresh node has no parent and cannot be an ancestor of `node`, so InsertChild does link it;
    // until the release below, `child` still owns it.
    InsertChild(node.base, &child->base, nullptr);
    return child.release(); // the tree owns it now
}

const XmlAttribute* FindAttribute(const XmlNode& node, StringRef name) noexcept
{
    const char* wanted = name.CStr();
    for (const XmlAttribute* at = node.attributes.begin; at != node.attributes.end; ++at) {
        if (EqualNoCase(TextOf(at->name), wanted)) {
            return at;
        }
    }
    return nullptr;
}

XmlAttribute* FindAttribute(XmlNode& node, StringRef name) noexcept
{
    return const_cast<XmlAttribute*>(FindAttribute(static_cast<const XmlNode&>(node), name));
}

XmlAttribute* SetAttribute(XmlNode& node, StringRef name, StringRef value) noexcept
{
    if (XmlAttribute* found = FindAttribute(node, name)) {
        return value.CopyInto(found->value) ? found : nullptr;
    }
    // Built apart first: `name` or `value` may live in the storage that the
    // append is about to replace.
    XmlAttribute added{};
    bool appended = name.CopyInto(added.name) && value.CopyInto(added.value) &&
                    AppendAttribute(node.attributes, added);
    // The array holds its own copy by now, so the temporary is destroyed on success and failure
    // alike. After a successful append the new attribute is the last one, at end - 1.
    DestroyAttribute(added);
    return appended ? node.attributes.end - 1 : nullptr;
}

bool GetAttribute(const XmlNode& node, StringRef name, XmlString& out) noexcept
{
    const XmlAttribute* found = FindAttribute(node, name);
    return found != nullptr && AssignString(out, found->value);
}

} // namespace sorvanta
