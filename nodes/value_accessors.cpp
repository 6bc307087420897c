/*
 * Converts numbers, strings and byte blocks to and from the text of XML attributes.
 * Attribute-level getters find the attribute and parse its text; child-level getters find the
 * named child first, then read its "Value" attribute. Child-level setters turn the value into text
 * and pass it to StoreText, which updates the child or adds one. No state is kept here besides the
 * tree itself. Binary reads take a mutable node because they may replace the buffer they read.
 */
#include "nodes/value_accessors.h"

#include <cstddef>

#include "nodes/hex_text.h"
#include "nodes/node_lifetime.h"
#include "nodes/node_tree.h"
#include "nodes/scoped_xml_string.h"
#include "nodes/text_conversions.h"

namespace sorvanta {
namespace {

constexpr const char* kValueAttribute = "Value";

// Null means that the attribute is missing. One whose character pointer is null gives "" instead,
// so the numeric getters count it as present and succeed. The result is borrowed from the tree and
// must be used before the attribute changes.
const char* AttributeText(const XmlNode& node, StringRef attribute) noexcept
{
    const XmlAttribute* found = FindAttribute(node, attribute);
    return found != nullptr ? TextOf(found->value) : nullptr;
}

// The text of `parent`'s child `name` in "Value"; the child is created
// when missing, and taken away again when its value cannot be set, so a
// failure leaves the tree as it was.
bool StoreText(XmlNode& parent, StringRef name, StringRef text) noexcept
{
    // A child that was already there stays in place when the update fails; only one added further
    // down is undone.
    if (XmlNode* child = FindChild(parent, name)) {
        return SetAttribute(*child, kValueAttribute, text) != nullptr;
    }
    XmlNode* added = AddChild(parent, name);
    if (added == nullptr) {
        return false;
    }
    if (SetAttribute(*added, kValueAttribute, text) == nullptr) {
        DeleteXmlNode(&added->base);
        return false;
    }
    return true;
}

// Gives `text` a fresh buffer with two characters per byte, so the bytes 0A and FF become the four
// characters "0AFF". Zero bytes succeed with an empty text.
bool MakeHexText(const std::uint8_t* data, std::int32_t byteCount, ScopedXmlString& text) noexcept
{
    // Tested before the cast, which would turn -1 into a huge count.
    if (byteCount < 0) {
        return false;
    }
    const auto count = static_cast<std::size_t>(byteCount);
    // Doubling cannot wrap even where std::size_t has 32 bits: 0x7FFFFFFF bytes give 0xFFFFFFFE
    // characters, which NewBuffer then refuses because its two extra bytes would overflow.
    char* chars = AssignFreshBuffer(text.get(), 2 * count);
    if (chars == nullptr) {
        return false;
    }
    WriteHex(data, count, chars);
    return true;
}

} // namespace

// Attribute level --------------------------------------------------------

bool GetDwordAttribute(const XmlNode& node, StringRef attribute, std::uint32_t& out) noexcept
{
    const char* text = AttributeText(node, attribute);
    if (text == nullptr) {
        return false;
    }
    // The cast keeps the bits of the signed number, so "-1294967296" comes back as 3000000000.
    out = static_cast<std::uint32_t>(ParseInt(text));
    return true;
}

bool GetIntAttribute(const XmlNode& node, StringRef attribute, std::int32_t& out) noexcept
{
    const char* text = AttributeText(node, attribute);
    if (text == nullptr) {
        return false;
    }
    out = ParseInt(text);
    return true;
}

bool GetFloatAttribute(const XmlNode& node, StringRef attribute, float& out) noexcept
{
    const char* text = AttributeText(node, attribute);
    if (text == nullptr) {
        return false;
    }
    out = static_cast<float>(ParseDouble(text));
    return true;
}

bool GetDoubleAttribute(const XmlNode& node, StringRef attribute, double& out) noexcept
{
    const char* text = AttributeText(node, attribute);
    if (text == nullptr) {
        return false;
    }
    out = ParseDouble(text);
    return true;
}

std::int32_t GetBinaryAttribute(XmlNode& node, StringRef attribute, std::uint8_t* data, std::int32_t capacity) noexcept
{
    if (capacity < 0) {
        return 0;
    }
    XmlAttribute* found = FindAttribute(node, attribute);
    if (found == nullptr) {
        return 0;
    }
    // The division drops an odd last character and the capacity then caps the result: "0A0B0C"
    // gives 3, cut to 2 for a capacity of 2. A null buffer has length 0, so it leaves at the zero
    // test below and does not reach ReadHex.
    std::size_t count = LengthOf(found->value) / 2;
    if (count >= static_cast<std::size_t>(capacity)) {
        count = static_cast<std::size_t>(capacity);
    }
    // The characters are read as writable ones, which the host's strings
    // answer by unsharing and freezing the buffer; ours follow suit.
    if (count == 0 || !MakeUnshareable(found->value)) {
        return 0;
    }
    // MakeUnshareable may have moved the text to a new buffer, so the pointer is fetched only now.
    ReadHex(found->value.chars, count, data);
    return static_cast<std::int32_t>(count);
}

bool SetDwordAttribute(XmlNode& node, StringRef attribute, std::uint32_t value) noexcept
{
    // The temporary holding the digits lives until the end of the full expression, so its
    // characters stay valid during the call. The other numeric setters rely on this too.
    return SetAttribute(node, attribute, DecimalText(static_cast<std::int32_t>(value)).chars) != nullptr;
}

bool SetIntAttribute(XmlNode& node, StringRef attribute, std::int32_t value) noexcept
{
    return SetAttribute(node, attribute, DecimalText(value).chars) != nullptr;
}

bool SetFloatAttribute(XmlNode& node, StringRef attribute, float value) noexcept
{
    // Six digits do not keep every float: 1234567 is stored as "1.23457e+06" and reads back as
    // 1234570.
    return SetAttribute(node, attribute, GeneralText(static_cast<double>(value)).chars) != nullptr;
}

bool SetDoubleAttribute(XmlNode& node, StringRef attribute, double value) noexcept
{
    // The host's compiler makes long double the same 64-bit type, so its
    // "%Lg" text of a double is the "%g" text.
    return SetAttribute(node, attribute, GeneralText(value).chars) != nullptr;
}

bool SetBinaryAttribute(XmlNode& node, StringRef attribute, const std::uint8_t* data, std::int32_t byteCount) noexcept
{
    ScopedXmlString text;
    // A refused count or failed allocation stops at the left operand, so the attribute keeps its
    // old text.
    return MakeHexText(data, byteCount, text) && SetAttribute(node, attribute, text.get()) != nullptr;
}

// Child level --------------------------------------------------------------

bool GetDwordValue(const XmlNode& parent, StringRef name, std::uint32_t& out) noexcept
{
    const XmlNode* child = FindChild(parent, name);
    // A missing child ends the call here, before `out` can be written.
    return child != nullptr && GetDwordAttribute(*child, kValueAttribute, out);
}

bool GetIntValue(const XmlNode& parent, StringRef name, std::int32_t& out) noexcept
{
    const XmlNode* child = FindChild(parent, name);
    return child != nullptr && GetIntAttribute(*child, kValueAttribute, out);
}

bool GetFloatValue(const XmlNode& parent, StringRef name, float& out) noexcept
{
    const XmlNode* child = FindChild(parent, name);
    return child != nullptr && GetFloatAttribute(*child, kValueAttribute, out);
}

bool GetDoubleValue(const XmlNode& parent, StringRef name, double& out) noexcept
{
    const XmlNode* child = FindChild(parent, name);
    return child != nullptr && GetDoubleAttribute(*child, kValueAttribute, out);
}

bool GetStringValue(const XmlNode& parent, StringRef name, XmlString& out) noexcept
{
    const XmlNode* child = FindChild(parent, name);
    return child != nullptr && GetAttribute(*child, kValueAttribute, out);
}

std::int32_t GetBinaryValue(XmlNode& parent, StringRef name, std::uint8_t* data, std::int32_t capacity) noexcept
{
    if (capacity < 0) {
        return 0;
    }
    XmlNode* child = FindChild(parent, name);
    return child != nullptr ? GetBinaryAttribute(*child, kValueAttribute, data, capacity) : 0;
}

bool SetDwordValue(XmlNode& parent, StringRef name, std::uint32_t value) noexcept
{
    // The same signed form as in SetDwordAttribute, which GetDwordValue undoes.
    return StoreText(parent, name, DecimalText(static_cast<std::int32_t>(value)).chars);
}

bool SetIntValue(XmlNode& parent, StringRef name, std::int32_t value) noexcept
{
    return StoreText(parent, name, DecimalText(value).chars);
}

bool SetFloatValue(XmlNode& parent, StringRef name, float value) noexcept
{
    return StoreText(parent, name, GeneralText(static_cast<double>(value)).chars);
}

bool SetDoubleValue(XmlNode& parent, StringRef name, double value) noexcept
{
    return StoreText(parent, name, GeneralText(value).chars);
}

bool SetStringValue(XmlNode& parent, StringRef name, StringRef value) noexcept
{
    return StoreText(parent, name, value);
}

bool SetBinaryValue(XmlNode& parent, StringRef name, const std::uint8_t* data, std::int32_t byteCount) noexcept
{
    // The text first, so that a refused count or a failed allocation leaves
    // no new child behind.
    ScopedXmlString text;
    return MakeHexText(data, byteCount, text) && StoreText(parent, name, text.get());
}

} // namespace sorvanta
