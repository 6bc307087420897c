// The string type inside the tree that the host shares with the plug-in.
//
// 16 bytes on the 32-bit build, in the layout of the host runtime's
// standard string: an allocator byte (empty, plus padding), then the
// character pointer, the length and the capacity. The characters live in a
// block that starts one byte earlier, with a use count in that byte:
//
//     [use count][chars ... length][NUL]      capacity + 2 bytes in all
//
// The use count says how many *further* strings share the buffer; 255
// marks a buffer that has been handed out for writing and may never be
// shared again. The host's own code reads and changes these bytes too, so
// the rules below are binary conventions, not choices of ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Plain data: the host builds these without running any code of ours.
struct XmlString {
    std::uint8_t allocator;  // the allocator object; empty, never read
    std::uint8_t padding[3];
    char* chars;             // first character; null means ""
    std::size_t length;      // characters, not counting the NUL
    std::size_t capacity;    // characters the buffer can hold, not counting the NUL
};

static_assert(std::is_standard_layout_v<XmlString> && std::is_trivially_copyable_v<XmlString>);
static_assert(alignof(XmlString) <= 8, "the shared heap aligns blocks to 8 bytes");
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(XmlString) == 16);
static_assert(offsetof(XmlString, chars) == 4);
static_assert(offsetof(XmlString, length) == 8);
static_assert(offsetof(XmlString, capacity) == 12);
#endif

namespace sorvanta {

// A source whose use count has reached this is copied instead of shared.
constexpr std::uint8_t kSharingLimit = 254;
constexpr std::uint8_t kUnshareable = 255;

// The characters, NUL-terminated; "" for a null pointer.
const char* TextOf(const XmlString& string) noexcept;
std::size_t LengthOf(const XmlString& string) noexcept;

// `target` becomes a copy of `source`: it shares the buffer when `source`
// is not empty and its use count is below kSharingLimit, else it gets a
// buffer of its own. False when memory runs out; `target` is then as it was.
bool AssignString(XmlString& target, const XmlString& source) noexcept;

// `target` gets a buffer of its own holding `length` characters of `text`
// (which may lie inside target's old buffer). False, with `target` as it
// was, when memory runs out.
bool AssignText(XmlString& target, const char* text, std::size_t length) noexcept;

// `target` gets a buffer of its own for `length` characters, NUL-terminated
// and otherwise unset, for the caller to fill. Null, with `target` as it
// was, when memory runs out.
char* AssignFreshBuffer(XmlString& target, std::size_t length) noexcept;

// Drops this string's hold on its buffer (freeing the buffer when nobody
// else shares it) and leaves the string empty with a null pointer.
void ReleaseString(XmlString& string) noexcept;

// Before characters are handed out for writing: a shared buffer is
// replaced by a private copy, and the buffer is marked kUnshareable. False,
// with the string as it was, when the copy cannot be made.
bool MakeUnshareable(XmlString& string) noexcept;

} // namespace sorvanta
