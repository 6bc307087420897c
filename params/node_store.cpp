/*
 * Dispatches each entry on its type to the accessor that reads or writes a child of the held node.
 * A block takes two children, and its size comes first in both directions, since a read needs it
 * to allocate. The node is held by reference and must outlive the store.
 */
#include "params/node_store.h"

#include <cstdint>

#include "nodes/value_accessors.h"
#include "params/lss_block.h"

namespace sorvanta {
namespace {

void ReadBlock(XmlNode& node, const char* name, LssBlock& block) noexcept
{
    // Cleared up front, so each early return below leaves an empty block.
    block = LssBlock{0, nullptr};
    const BlockEntryNames names(name);
    std::uint32_t size = 0;
    if (!names.Usable() || !GetDwordValue(node, names.size, size)) return;
    // A stored size of "-1" reads as 4294967295, exceeds kMaxBlockBytes and gives null here.
    std::uint8_t* data = NewBlockData(size);
    if (data == nullptr) return;
    // The returned count is not needed: size 4 with the text "0A0B" gives the bytes 10, 11, 0, 0,
    // and the size stays 4.
    GetBinaryValue(node, names.data, data, static_cast<std::int32_t>(size));
    block = LssBlock{size, data};
}

bool WriteBlock(XmlNode& node, const char* name, const LssBlock& block) noexcept
{
    const BlockEntryNames names(name);
    // The limit must be tested before anything is stored. A size of 0x80000000 would turn negative
    // in the cast below and be refused only after the size child had been written.
    if (!names.Usable() || block.size > kMaxBlockBytes) return false;
    return SetDwordValue(node, names.size, block.size) &&
           SetBinaryValue(node, names.data, block.data, static_cast<std::int32_t>(block.size));
}

} // namespace

void NodeStore::Read(const ValueEntry& entry) noexcept
{
    switch (entry.type) {
    case ValueType::Unsigned32: GetDwordValue(node_, entry.name, VariableOf<std::uint32_t>(entry)); break;
    case ValueType::Signed32: GetIntValue(node_, entry.name, VariableOf<std::int32_t>(entry)); break;
    case ValueType::Float32: GetFloatValue(node_, entry.name, VariableOf<float>(entry)); break;
    case ValueType::Float64: GetDoubleValue(node_, entry.name, VariableOf<double>(entry)); break;
    case ValueType::String: GetStringValue(node_, entry.name, VariableOf<XmlString>(entry)); break;
    case ValueType::Block: ReadBlock(node_, entry.name, VariableOf<LssBlock>(entry)); break;
    case ValueType::None: break;
    }
}

bool NodeStore::Write(const ValueEntry& entry) noexcept
{
    switch (entry.type) {
    case ValueType::Unsigned32: return SetDwordValue(node_, entry.name, VariableOf<std::uint32_t>(entry));
    case ValueType::Signed32: return SetIntValue(node_, entry.name, VariableOf<std::int32_t>(entry));
    case ValueType::Float32: return SetFloatValue(node_, entry.name, VariableOf<float>(entry));
    case ValueType::Float64: return SetDoubleValue(node_, entry.name, VariableOf<double>(entry));
    case ValueType::String: return SetStringValue(node_, entry.name, VariableOf<XmlString>(entry));
    case ValueType::Block: return WriteBlock(node_, entry.name, VariableOf<LssBlock>(entry));
    case ValueType::None: return true;
    }
    return true;
}

} // namespace sorvanta
