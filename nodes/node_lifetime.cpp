#include "nodes/node_lifetime.h"

#include <new>

#include "nodes/attribute_array.h"
#include "nodes/node_links.h"
#include "nodes/shared_heap.h"

namespace sorvanta {
namespace {

// Slot 0 of our table; the host calls it with its own calling convention
// for member functions, so it must never throw.
SORVANTA_CALLS_ACROSS_THE_BOUNDARY void* SORVANTA_THISCALL DestroyModuleNode(XmlNodeBase* self, std::uint32_t flags) noexcept
{
    XmlNode& node = *AsXmlNode(self);
    ReleaseString(node.name);
    DestroyAttributes(node.attributes);

    if (self->parent != nullptr) {
        RemoveChild(*self->parent, self);
    }
    // Each child unlinks itself from us while it is destroyed, so read its
    // sibling before it goes.
    for (XmlNodeBase* child = self->firstChild; child != nullptr;) {
        XmlNodeBase* next = child->nextSibling;
        child->table->scalarDeletingDestructor(child, kFreeAfterDestroy);
        child = next;
    }

    if ((flags & kFreeAfterDestroy) != 0) {
        FreeShared(self);
    }
    return self;
}

const XmlNodeTable kModuleNodeTable{&DestroyModuleNode};

} // namespace

const XmlNodeTable& ModuleNodeTable() noexcept
{
    return kModuleNodeTable;
}

SORVANTA_CALLS_ACROSS_THE_BOUNDARY void DeleteXmlNode(XmlNodeBase* node) noexcept
{
    if (node != nullptr) {
        node->table->scalarDeletingDestructor(node, kFreeAfterDestroy);
    }
}

OwnedXmlNode MakeXmlNode(StringRef name) noexcept
{
    void* memory = AllocateShared(sizeof(XmlNode));
    if (memory == nullptr) {
        return nullptr;
    }
    OwnedXmlNode node(new (memory) XmlNode{});
    node->base.table = &kModuleNodeTable;
    if (!name.CopyInto(node->name)) {
        return nullptr;
    }
    return node;
}

} // namespace sorvanta
