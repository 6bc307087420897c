// Typed values kept as children of a node: the child is named after the
// value, and its attribute "Value" holds the value as text. Getters read
// through the first child and attribute that match without regard to case;
// setters create the child (at the tail) or the attribute when missing and
// touch nothing else, so the host's own attributes and children survive.
//
// Each value type has an attribute-level form too, working on one node's
// attribute of a given name; the child-level accessors use it on "Value".
//
// Getters return false (or 0 bytes) when the child or attribute is missing,
// and then leave the result location untouched; a text that holds no
// number is no failure and reads as 0. Setters return false only when
// memory runs out (or for a negative byte count), and then leave the tree
// as it was.
//
// Texts:
//   dword   signed decimal of the 32-bit pattern (4294967295 -> "-1"); read back bit for bit
//   int     signed decimal
//   float   widened to double, "%g" (six significant digits); read to the nearest float
//   double  "%g"; so 0.123456789 comes back as 0.123457
//   string  the text itself
//   binary  two upper-case hex digits per byte; reading takes character pairs
#pragma once

#include <cstdint>

#include "nodes/string_ref.h"
#include "nodes/xml_node.h"

namespace sorvanta {

bool GetDwordValue(const XmlNode& parent, StringRef name, std::uint32_t& out) noexcept;
bool GetIntValue(const XmlNode& parent, StringRef name, std::int32_t& out) noexcept;
bool GetFloatValue(const XmlNode& parent, StringRef name, float& out) noexcept;
bool GetDoubleValue(const XmlNode& parent, StringRef name, double& out) noexcept;
// `out` shares the text's buffer where the sharing rules allow.
bool GetStringValue(const XmlNode& parent, StringRef name, XmlString& out) noexcept;
// Fills at most `capacity` bytes and returns how many; a trailing odd
// character is ignored. Reading marks the text's buffer unshareable, as
// writable access to a host string does. A negative capacity reads nothing.
std::int32_t GetBinaryValue(XmlNode& parent, StringRef name, std::uint8_t* data, std::int32_t capacity) noexcept;

bool SetDwordValue(XmlNode& parent, StringRef name, std::uint32_t value) noexcept;
bool SetIntValue(XmlNode& parent, StringRef name, std::int32_t value) noexcept;
bool SetFloatValue(XmlNode& parent, StringRef name, float value) noexcept;
bool SetDoubleValue(XmlNode& parent, StringRef name, double value) noexcept;
bool SetStringValue(XmlNode& parent, StringRef name, StringRef value) noexcept;
// A negative byte count changes nothing and gives false.
bool SetBinaryValue(XmlNode& parent, StringRef name, const std::uint8_t* data, std::int32_t byteCount) noexcept;

// Attribute-level forms (strings: GetAttribute and SetAttribute in node_tree.h).
bool GetDwordAttribute(const XmlNode& node, StringRef attribute, std::uint32_t& out) noexcept;
bool GetIntAttribute(const XmlNode& node, StringRef attribute, std::int32_t& out) noexcept;
bool GetFloatAttribute(const XmlNode& node, StringRef attribute, float& out) noexcept;
bool GetDoubleAttribute(const XmlNode& node, StringRef attribute, double& out) noexcept;
std::int32_t GetBinaryAttribute(XmlNode& node, StringRef attribute, std::uint8_t* data, std::int32_t capacity) noexcept;

bool SetDwordAttribute(XmlNode& node, StringRef attribute, std::uint32_t value) noexcept;
bool SetIntAttribute(XmlNode& node, StringRef attribute, std::int32_t value) noexcept;
bool SetFloatAttribute(XmlNode& node, StringRef attribute, float value) noexcept;
bool SetDoubleAttribute(XmlNode& node, StringRef attribute, double value) noexcept;
bool SetBinaryAttribute(XmlNode& node, StringRef attribute, const std::uint8_t* data, std::int32_t byteCount) noexcept;

} // namespace sorvanta
