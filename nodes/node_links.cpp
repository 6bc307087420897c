/*
 * Maintains singly linked child lists: the parent holds the first and last child, and each child
 * holds its parent and next sibling. InsertChild takes a linked child out through RemoveChild
 * before relinking it, and both find their place by walking from the front, since no link points
 * backwards.
 */
#include "nodes/node_links.h"

namespace sorvanta {
namespace {

bool IsSelfOrAncestor(const XmlNodeBase& node, const XmlNodeBase* candidate) noexcept
{
    for (const XmlNodeBase* at = &node; at != nullptr; at = at->parent) {
        if (at == candidate) {
            return true;
        }
    }
    return false;
}

// Needs a non-empty list, because lastChild is dereferenced, and a child whose nextSibling is
// null, as RemoveChild leaves it.
void AppendAtTail(XmlNodeBase& parent, XmlNodeBase& child) noexcept
{
    parent.lastChild->nextSibling = &child;
    parent.lastChild = &child;
}

} // namespace

void InsertChild(XmlNodeBase& parent, XmlNodeBase* child, XmlNodeBase* after) noexcept
{
    if (child == nullptr || IsSelfOrAncestor(parent, child)) {
        return;
    }
    // Unlinking comes before the search for `after`, so a child given as its own `after` is no
    // longer found and goes to the tail: B after B in A, B, C gives A, C, B.
    if (child->parent != nullptr) {
        RemoveChild(*child->parent, child);
    }
    child->parent = &parent;
    if (parent.firstChild == nullptr) {
        parent.firstChild = child;
        parent.lastChild = child;
        return;
    }
    if (after != nullptr) {
        for (XmlNodeBase* at = parent.firstChild; at != nullptr; at = at->nextSibling) {
            if (at == after) {
                child->nextSibling = after->nextSibling;
                after->nextSibling = child;
                if (parent.lastChild == after) {
                    parent.lastChild = child;
                }
                return;
            }
        }
    }
    AppendAtTail(parent, *child);
}

void RemoveChild(XmlNodeBase& parent, XmlNodeBase* child) noexcept
{
    if (child == nullptr) {
        return;
    }
    XmlNodeBase* previous = nullptr;
    for (XmlNodeBase* at = parent.firstChild; at != nullptr; previous = at, at = at->nextSibling) {
        if (at != child) {
            continue;
        }
        if (previous != nullptr) {
            previous->nextSibling = child->nextSibling;
        } else {
            parent.firstChild = child->nextSibling;
        }
        if (parent.lastChild == child) {
            // For an only child `previous` is null, so firstChild and lastChild both end null, the
            // state InsertChild recognises as empty.
            parent.lastChild = previous;
        }
        child->nextSibling = nullptr;
        child->parent = nullptr;
        return;
    }
}

} // namespace sorvanta
