/*
 * Keeps attributes in one shared-heap block described by three pointers: the first attribute, the
 * end of the filled slots and the end of the storage. An append fills a spare slot or copies
 * everything into a larger block, and the array's pointers change only after every copy has
 * succeeded. CopyInto fills raw slots, and DestroyAttribute undoes each copy on failure and at the
 * end.
 */
#include "nodes/attribute_array.h"

#include <algorithm>
#include <limits>
#include <new>

#include "nodes/shared_heap.h"

namespace sorvanta {
namespace {

void DestroyRange(XmlAttribute* first, XmlAttribute* last) noexcept
{
    for (XmlAttribute* at = first; at != last; ++at) {
        DestroyAttribute(*at);
    }
}

bool CopyInto(XmlAttribute* slot, const XmlAttribute& source) noexcept
{
    // The slot is raw memory, so an empty attribute is constructed there before CopyAttribute
    // assigns to its strings.
    return CopyAttribute(*new (slot) XmlAttribute{}, source);
}

} // namespace

bool CopyAttribute(XmlAttribute& target, const XmlAttribute& source) noexcept
{
    if (AssignString(target.name, source.name) && AssignString(target.value, source.value)) {
        return true;
    }
    DestroyAttribute(target);
    return false;
}

void DestroyAttribute(XmlAttribute& attribute) noexcept
{
    ReleaseString(attribute.value);
    ReleaseString(attribute.name);
}

bool AppendAttribute(XmlAttributeArray& attributes, const XmlAttribute& source) noexcept
{
    if (attributes.end != attributes.storageEnd) {
        if (!CopyInto(attributes.end, source)) {
            return false;
        }
        ++attributes.end;
        return true;
    }

    const std::size_t count = AttributeCount(attributes);
    constexpr std::size_t kMaxAttributes = std::numeric_limits<std::size_t>::max() / sizeof(XmlAttribute);
    // Holding count to half the maximum keeps both the doubled count and its size in bytes from
    // wrapping.
    if (count > kMaxAttributes / 2) {
        return false;
    }
    // Capacity runs 0, 1, 2, 4, 8 when each append finds the storage full.
    const std::size_t grownCount = count + std::max<std::size_t>(count, 1);
    auto* storage = static_cast<XmlAttribute*>(AllocateShared(grownCount * sizeof(XmlAttribute)));
    if (storage == nullptr) {
        return false;
    }
    std::size_t copied = 0;
    for (; copied < count; ++copied) {
        if (!CopyInto(storage + copied, attributes.begin[copied])) {
            break;
        }
    }
    // A failed copy has already emptied its own slot, so only the first `copied` slots need
    // destroying.
    if (copied < count || !CopyInto(storage + count, source)) {
        DestroyRange(storage, storage + copied);
        FreeShared(storage);
        return false;
    }

    // `source` may be an element of the old storage, so that storage goes only after the new copy
    // exists.
    DestroyRange(attributes.begin, attributes.end);
    if (attributes.begin != nullptr) {
        FreeShared(attributes.begin);
    }
    attributes.begin = storage;
    attributes.end = storage + count + 1;
    attributes.storageEnd = storage + grownCount;
    return true;
}

void DestroyAttributes(XmlAttributeArray& attributes) noexcept
{
    DestroyRange(attributes.begin, attributes.end);
    if (attributes.begin != nullptr) {
        FreeShared(attributes.begin);
    }
    attributes.begin = nullptr;
    attributes.end = nullptr;
    attributes.storageEnd = nullptr;
}

} // namespace sorvanta
