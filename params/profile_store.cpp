/*
 * Moves one typed entry at a time between the caller's variable and text keys in one INI section.
 * Read and Write switch on the entry's type: numbers pass through formatted text, strings go as
 * their characters, and a block is split over two keys whose names BlockEntryNames builds. The two
 * switches must keep the same key names and text forms, because Read parses what Write formatted.
 * The store keeps only the file and section pointers, so both texts must stay valid while it is in
 * use.
 */
#include "params/profile_store.h"

#include <cstdint>
#include <cstring>

#include "nodes/text_conversions.h"
#include "nodes/xml_string.h"
#include "params/lss_block.h"
#include "platform/preset_stores.h"

namespace sorvanta {
namespace {

using platform::ProfileWrite;

// What the platform hands back of one key's text: at most 1023 characters.
constexpr std::size_t kTextCapacity = 1024;

// Has no initial contents: readText fills both members, and length leaves out the terminator.
struct ProfileText {
    char chars[kTextCapacity];
    std::size_t length;
};

} // namespace

void ProfileStore::Read(const ValueEntry& entry) noexcept
{
    const auto readText = [&](const char* name, const char* defaultText, ProfileText& text) {
        text.length = platform::ReadProfileString(file_, section_, name, defaultText, text.chars, kTextCapacity);
    };
    ProfileText text;
    switch (entry.type) {
    case ValueType::Unsigned32:
    case ValueType::Signed32: {
        // The current value doubles as the default, so a missing key writes the same bits back.
        // 4294967295 goes in as -1 and returns as 4294967295.
        auto& value = VariableOf<std::uint32_t>(entry);
        value = platform::ReadProfileInt(file_, section_, entry.name, static_cast<std::int32_t>(value));
        break;
    }
    case ValueType::Float32: {
        auto& value = VariableOf<float>(entry);
        // The default is the variable's own text, so even a missing key goes through formatting
        // and parsing: 0.12345678 becomes 0.123457.
        readText(entry.name, GeneralText(value).chars, text);
        value = static_cast<float>(ParseDouble(text.chars));
        break;
    }
    case ValueType::Float64: {
        auto& value = VariableOf<double>(entry);
        readText(entry.name, GeneralText(value).chars, text);
        value = ParseDouble(text.chars);
        break;
    }
    case ValueType::String:
        readText(entry.name, "", text);
        AssignText(VariableOf<XmlString>(entry), text.chars, text.length);
        break;
    case ValueType::Block: {
        auto& block = VariableOf<LssBlock>(entry);
        // Emptied before anything can fail, so each early break below leaves size 0 and null data.
        block = LssBlock{0, nullptr};
        const BlockEntryNames names(entry.name);
        if (!names.Usable()) break;
        const std::uint32_t size = platform::ReadProfileInt(file_, section_, names.size.c_str(), 0);
        std::uint8_t* data = NewBlockData(size);
        if (data == nullptr) break;
        // The platform may have written part of the buffer before it found
        // the stored bytes unusable; a block it did not fill stays zero.
        if (!platform::ReadProfileStruct(file_, section_, names.data.c_str(), data, size)) {
            std::memset(data, 0, size);
        }
        block = LssBlock{size, data};
        break;
    }
    case ValueType::None: break;
    }
}

bool ProfileStore::Write(const ValueEntry& entry) noexcept
{
    // A write that fails for another reason than memory still counts as true.
    const auto writeText = [&](const char* name, const char* text) {
        return platform::StoreProfileString(file_, section_, name, text) != ProfileWrite::OutOfMemory;
    };
    switch (entry.type) {
    case ValueType::Unsigned32:
    case ValueType::Signed32:
        return writeText(entry.name, DecimalText(VariableOf<std::int32_t>(entry)).chars);
    case ValueType::Float32: return writeText(entry.name, GeneralText(VariableOf<float>(entry)).chars);
    case ValueType::Float64: return writeText(entry.name, GeneralText(VariableOf<double>(entry)).chars);
    case ValueType::String: return writeText(entry.name, TextOf(VariableOf<XmlString>(entry)));
    case ValueType::Block: {
        const auto& block = VariableOf<LssBlock>(entry);
        const BlockEntryNames names(entry.name);
        if (!names.Usable()) return false;
        const bool sized = writeText(names.size.c_str(), DecimalText(static_cast<std::int32_t>(block.size)).chars);
        // The data write comes before `sized` in the condition, so it is attempted even when the
        // size could not be stored.
        return platform::StoreProfileStruct(file_, section_, names.data.c_str(), block.data, block.size) !=
                   ProfileWrite::OutOfMemory &&
               sized;
    }
    case ValueType::None: return true;
    }
    return true;
}

} // namespace sorvanta
