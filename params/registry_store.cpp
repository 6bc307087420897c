/*
 * Keeps each parameter as raw bytes in one registry value under a sub-key. The constructor opens
 * or creates that key, Read and Write work through the one handle, and the destructor closes it.
 * Numbers are fetched into a local buffer of fixed size, while strings and blocks ask for the
 * stored size, allocate, and then fetch. The access chosen at construction must suit the calls
 * that follow, since a key opened for reading takes no writes.
 */
#include "params/registry_store.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "nodes/xml_string.h"
#include "params/lss_block.h"
#include "platform/preset_stores.h"

namespace sorvanta {
namespace {

using platform::kRegistrySuccess;

// A number of `width` bytes. The value is fetched aside first: the
// platform leaves the buffer undefined when the value does not fit.
void ReadNumber(SorvantaKey key, const char* name, void* variable, std::uint32_t width) noexcept
{
    // Eight bytes hold the widest number, a Float64, so `width` must not exceed 8.
    std::uint8_t fetched[8];
    std::uint32_t count = width;
    if (platform::QueryRegistryValue(key, name, fetched, &count) == kRegistrySuccess && count <= width) {
        std::memcpy(variable, fetched, count);
    }
}

// The stored size of a value, or false when there is none.
bool StoredSize(SorvantaKey key, const char* name, std::uint32_t& size) noexcept
{
    size = 0;
    return platform::QueryRegistryValue(key, name, nullptr, &size) == kRegistrySuccess;
}

// The string is assigned only at the very end, so each early return leaves it unchanged. Five
// stored bytes, "Lead" and its terminator, give four characters.
void ReadString(SorvantaKey key, const char* name, XmlString& string) noexcept
{
    std::uint32_t size = 0;
    if (!StoredSize(key, name, size) || size > kMaxBlockBytes) return;
    std::unique_ptr<char[]> chars(new (std::nothrow) char[size + 1]);
    if (!chars) return;
    std::uint32_t count = size;
    // The value may change between the two queries. One that grew no longer fits and is refused;
    // one that shrank reports its new count, which then bounds the search for the terminator.
    if (platform::QueryRegistryValue(key, name, chars.get(), &count) != kRegistrySuccess || count > size) return;
    // A text value set by another program carries its terminator.
    AssignText(string, chars.get(), strnlen(chars.get(), count));
}

void ReadBlock(SorvantaKey key, const char* name, LssBlock& block) noexcept
{
    block = LssBlock{0, nullptr};
    std::uint32_t size = 0;
    if (!StoredSize(key, name, size)) return;
    std::uint8_t* data = NewBlockData(size);
    if (data == nullptr) return;
    std::uint32_t count = size;
    if (platform::QueryRegistryValue(key, name, data, &count) != kRegistrySuccess || count > size) {
        // The block has not taken the buffer yet, so it must be freed here.
        delete[] data;
        return;
    }
    // Takes the count of the second query, not the first size, so a value that shrank in between
    // does not expose bytes that were never fetched.
    block = LssBlock{count, data};
}

} // namespace

RegistryStore::RegistryStore(SorvantaKey parent, const char* subKey, Access access) noexcept
{
    const long result = access == Access::Read ? platform::OpenRegistryKey(parent, subKey, &key_)
                                               : platform::CreateRegistryKey(parent, subKey, &key_);
    open_ = result == kRegistrySuccess;
}

RegistryStore::~RegistryStore()
{
    if (open_) platform::CloseRegistryKey(key_);
}

void RegistryStore::Read(const ValueEntry& entry) noexcept
{
    switch (entry.type) {
    // Only the width matters here, as the bytes are copied without regard to sign or format.
    case ValueType::Unsigned32:
    case ValueType::Signed32:
    case ValueType::Float32: ReadNumber(key_, entry.name, entry.variable, 4); break;
    case ValueType::Float64: ReadNumber(key_, entry.name, entry.variable, 8); break;
    case ValueType::String: ReadString(key_, entry.name, VariableOf<XmlString>(entry)); break;
    case ValueType::Block: ReadBlock(key_, entry.name, VariableOf<LssBlock>(entry)); break;
    case ValueType::None: break;
    }
}

bool RegistryStore::Write(const ValueEntry& entry) noexcept
{
    const auto store = [&](const void* bytes, std::size_t count) {
        // ReadString applies the same limit, so a string accepted here is not too long to be read
        // back.
        if (count > kMaxBlockBytes) return false;
        const long result =
            platform::SetRegistryValue(key_, entry.name, bytes, static_cast<std::uint32_t>(count));
        return !platform::IsOutOfMemory(result);
    };
    switch (entry.type) {
    case ValueType::Unsigned32:
    case ValueType::Signed32:
    case ValueType::Float32: return store(entry.variable, 4);
    case ValueType::Float64: return store(entry.variable, 8);
    case ValueType::String: {
        const auto& string = VariableOf<XmlString>(entry);
        return store(TextOf(string), LengthOf(string));
    }
    case ValueType::Block: {
        const auto& block = VariableOf<LssBlock>(entry);
        return store(block.data, block.size);
    }
    case ValueType::None: return true;
    }
    return true;
}

} // namespace sorvanta
