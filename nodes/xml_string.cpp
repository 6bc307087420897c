/*
 * Manages string buffers whose use count sits in the byte before the first character. New contents
 * are built completely in a NewBuffer block before Install drops the old one, so a failed
 * allocation leaves the target intact. AssignString avoids the copy by raising the count,
 * ReleaseString lowers it or frees the block, and MakeUnshareable ends sharing.
 */
#include "nodes/xml_string.h"

#include <cstring>
#include <limits>

#include "nodes/shared_heap.h"

namespace sorvanta {
namespace {

// The use-count byte before the characters and the NUL after them.
constexpr std::size_t kBlockOverhead = 2;

std::uint8_t& UseCount(const XmlString& string) noexcept
{
    return reinterpret_cast<std::uint8_t*>(string.chars)[-1];
}

// A block for `length` characters with use count 0 and the NUL in place.
char* NewBuffer(std::size_t length) noexcept
{
    // Keeps the sum below from wrapping to a tiny block. For length 3 the block has 5 bytes: the
    // count at 0, characters at 1 to 3, the NUL at 4.
    if (length > std::numeric_limits<std::size_t>::max() - kBlockOverhead) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(AllocateShared(length + kBlockOverhead));
    if (block == nullptr) {
        return nullptr;
    }
    block[0] = 0;
    block[length + 1] = '\0';
    return reinterpret_cast<char*>(block + 1);
}

// Takes over `chars`, which must be a fresh buffer that no other string holds.
void Install(XmlString& target, char* chars, std::size_t length) noexcept
{
    ReleaseString(target);
    target.chars = chars;
    target.length = length;
    target.capacity = length;
}

} // namespace

const char* TextOf(const XmlString& string) noexcept
{
    return string.chars != nullptr ? string.chars : "";
}

std::size_t LengthOf(const XmlString& string) noexcept
{
    return string.chars != nullptr ? string.length : 0;
}

bool AssignString(XmlString& target, const XmlString& source) noexcept
{
    if (&target == &source) {
        return true;
    }
    // Sharing lifts the count to 254 at most, so it cannot run into the kUnshareable mark.
    if (LengthOf(source) > 0 && UseCount(source) < kSharingLimit) {
        // Count first: the target may already hold this very buffer.
        ++UseCount(source);
        ReleaseString(target);
        target.chars = source.chars;
        target.length = source.length;
        target.capacity = source.capacity;
        return true;
    }
    return AssignText(target, TextOf(source), LengthOf(source));
}

bool AssignText(XmlString& target, const char* text, std::size_t length) noexcept
{
    char* chars = NewBuffer(length);
    if (chars == nullptr) {
        return false;
    }
    if (length > 0) {
        // Copied before Install, which may free the buffer that `text` points into.
        // MakeUnshareable depends on this when it passes the string's own characters.
        std::memcpy(chars, text, length);
    }
    Install(target, chars, length);
    return true;
}

char* AssignFreshBuffer(XmlString& target, std::size_t length) noexcept
{
    char* chars = NewBuffer(length);
    if (chars != nullptr) {
        Install(target, chars, length);
    }
    return chars;
}

void ReleaseString(XmlString& string) noexcept
{
    if (string.chars != nullptr) {
        std::uint8_t& useCount = UseCount(string);
        // Zero means no further holder, so the block goes; a count of 2 only drops to 1.
        if (useCount == 0 || useCount == kUnshareable) {
            FreeShared(string.chars - 1);
        } else {
            --useCount;
        }
    }
    string.chars = nullptr;
    string.length = 0;
    string.capacity = 0;
}

bool MakeUnshareable(XmlString& string) noexcept
{
    if (string.chars == nullptr) {
        return true;
    }
    const std::uint8_t useCount = UseCount(string);
    if (useCount != 0 && useCount != kUnshareable) {
        if (!AssignText(string, string.chars, string.length)) {
            return false;
        }
    }
    // The count is looked up again because AssignText may have replaced the buffer.
    UseCount(string) = kUnshareable;
    return true;
}

} // namespace sorvanta
