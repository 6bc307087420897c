// The node tree's texts from a hostile host: children and attributes with
// any names (letter case, embedded NULs), "Value" texts of any bytes, read
// through every typed getter and shared until the use count runs out; and
// the text conversions on any input.
//
// Beyond the sanitizers' own checks (including leaks of shared buffers):
// each getter answers from the first child and the first "Value" attribute
// that match without regard to case, and converts that text as the
// conversions do; values written by the setters read back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "nodes/attribute_array.h"
#include "nodes/node_lifetime.h"
#include "nodes/node_tree.h"
#include "nodes/text_conversions.h"
#include "nodes/value_accessors.h"

namespace {

using namespace sorvanta;
using fuzzing::Check;

// Names compare as the C texts they start with.
bool SameName(const std::string& a, const std::string& b)
{
    const char* l = a.c_str();
    const char* r = b.c_str();
    for (; *l != '\0' && *r != '\0'; ++l, ++r) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(*l) != fold(*r)) return false;
    }
    return *l == *r;
}

struct Attribute {
    std::string name;
    std::string value;
};

struct Child {
    std::string name;
    std::vector<Attribute> attributes;
};

// The text a getter must read for `name`, as the lists were built.
const std::string* ExpectedText(const std::vector<Child>& children, const std::string& name)
{
    for (const Child& child : children) {
        if (!SameName(child.name, name)) continue;
        for (const Attribute& attribute : child.attributes) {
            if (SameName(attribute.name, "Value")) return &attribute.value;
        }
        return nullptr;
    }
    return nullptr;
}

std::uint8_t Nibble(char c)
{
    return c >= '0' && c <= '9' ? static_cast<std::uint8_t>(c - '0')
                                : static_cast<std::uint8_t>((static_cast<unsigned char>(c) - 55) & 15);
}

std::string AnyName(FuzzedDataProvider& data)
{
    switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0: return "Value";
    case 1: return "vALUE";
    case 2: return "Delay";
    default: return data.ConsumeRandomLengthString(24);
    }
}

void CheckGetters(XmlNode& parent, const std::vector<Child>& children, const std::string& name,
                  FuzzedDataProvider& data)
{
    const std::string* text = ExpectedText(children, name);
    const char* cText = text != nullptr ? text->c_str() : nullptr;

    std::uint32_t dword = 0xDEADBEEF;
    Check(GetDwordValue(parent, name, dword) == (text != nullptr));
    Check(dword == (text != nullptr ? static_cast<std::uint32_t>(ParseInt(cText)) : 0xDEADBEEF));

    std::int32_t integer = -77;
    Check(GetIntValue(parent, name, integer) == (text != nullptr));
    Check(integer == (text != nullptr ? ParseInt(cText) : -77));

    double real = -0.5;
    Check(GetDoubleValue(parent, name, real) == (text != nullptr));
    const double wantReal = text != nullptr ? ParseDouble(cText) : -0.5;
    Check(std::memcmp(&real, &wantReal, sizeof real) == 0);

    float single = -0.25f;
    Check(GetFloatValue(parent, name, single) == (text != nullptr));
    const float wantSingle = text != nullptr ? static_cast<float>(ParseDouble(cText)) : -0.25f;
    Check(std::memcmp(&single, &wantSingle, sizeof single) == 0);

    // Shared copies of the text, past the point where sharing stops.
    std::vector<XmlString> copies(data.ConsumeIntegralInRange<std::size_t>(0, 300), XmlString{});
    for (XmlString& copy : copies) {
        Check(GetStringValue(parent, name, copy) == (text != nullptr));
        if (text != nullptr) Check(std::string(TextOf(copy), LengthOf(copy)) == *text);
    }

    const auto capacity = data.ConsumeIntegralInRange<std::int32_t>(-2, 600);
    std::vector<std::uint8_t> bytes(capacity > 0 ? capacity : 0, 0xA5);
    const std::int32_t got = GetBinaryValue(parent, name, bytes.data(), capacity);
    const std::size_t want =
        text == nullptr || capacity <= 0 ? 0 : std::min<std::size_t>(text->size() / 2, static_cast<std::size_t>(capacity));
    Check(got == static_cast<std::int32_t>(want));
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        const std::uint8_t expected =
            k < want ? static_cast<std::uint8_t>(Nibble((*text)[2 * k]) << 4 | Nibble((*text)[2 * k + 1])) : 0xA5;
        Check(bytes[k] == expected);
    }
    // The copies still read the old text after the binary read unshared it.
    for (XmlString& copy : copies) {
        if (text != nullptr) Check(std::string(TextOf(copy), LengthOf(copy)) == *text);
        ReleaseString(copy);
    }
}

void CheckSetters(XmlNode& parent, std::vector<Child>& children, const std::string& name, FuzzedDataProvider& data)
{
    const auto dword = data.ConsumeIntegral<std::uint32_t>();
    Check(SetDwordValue(parent, name, dword));
    std::uint32_t dwordBack = 0;
    Check(GetDwordValue(parent, name, dwordBack) && dwordBack == dword);

    const double real = data.ConsumeFloatingPoint<double>();
    Check(SetDoubleValue(parent, name, real));
    XmlString text{};
    Check(GetStringValue(parent, name, text));
    Check(std::string(TextOf(text)) == GeneralText(real).chars);
    ReleaseString(text);

    const std::vector<std::uint8_t> bytes = data.ConsumeBytes<std::uint8_t>(data.ConsumeIntegralInRange(0, 64));
    Check(SetBinaryValue(parent, name, bytes.data(), static_cast<std::int32_t>(bytes.size())));
    std::vector<std::uint8_t> bytesBack(bytes.size() + 1, 0);
    Check(GetBinaryValue(parent, name, bytesBack.data(), static_cast<std::int32_t>(bytesBack.size())) ==
          static_cast<std::int32_t>(bytes.size()));
    Check(std::equal(bytes.begin(), bytes.end(), bytesBack.begin()));

    const std::string value = data.ConsumeRandomLengthString(64);
    Check(SetStringValue(parent, name, value));
    XmlString valueBack{};
    Check(GetStringValue(parent, name, valueBack));
    Check(std::string(TextOf(valueBack), LengthOf(valueBack)) == value);
    ReleaseString(valueBack);

    // The model follows: the first matching child's first "Value" holds the
    // text now, or a child (and its attribute) were appended.
    for (Child& child : children) {
        if (!SameName(child.name, name)) continue;
        for (Attribute& attribute : child.attributes) {
            if (SameName(attribute.name, "Value")) {
                attribute.value = value;
                return;
            }
        }
        child.attributes.push_back({"Value", value});
        return;
    }
    children.push_back({name, {{"Value", value}}});
}

void CheckConversions(FuzzedDataProvider& data)
{
    const auto integer = data.ConsumeIntegral<std::int32_t>();
    Check(ParseInt(DecimalText(integer).chars) == integer);

    const double real = data.ConsumeFloatingPoint<double>();
    if (std::isfinite(real)) {
        // Six significant digits: the text of what the text reads as is the text.
        const NumberText once = GeneralText(real);
        Check(std::strcmp(GeneralText(ParseDouble(once.chars)).chars, once.chars) == 0);
    }

    const std::string a = data.ConsumeRandomLengthString(16);
    const std::string b = data.ConsumeRandomLengthString(16);
    const int ab = CompareNoCase(a.c_str(), b.c_str());
    const int ba = CompareNoCase(b.c_str(), a.c_str());
    Check((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0) && (ab == 0) == SameName(a, b));
    ParseDouble(a.c_str());
    ParseInt(b.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    CheckConversions(data);

    OwnedXmlNode parent = MakeXmlNode("Preset");
    Check(parent != nullptr);
    std::vector<Child> children(data.ConsumeIntegralInRange(0, 4));
    for (Child& child : children) {
        child.name = AnyName(data);
        XmlNode* node = AddChild(*parent, child.name);
        Check(node != nullptr);
        child.attributes.resize(data.ConsumeIntegralInRange(0, 4));
        for (Attribute& attribute : child.attributes) {
            attribute.name = AnyName(data);
            attribute.value = data.ConsumeRandomLengthString(80);
            // Appended as the host's own file would list them, duplicates
            // included (SetAttribute would replace the first match).
            XmlAttribute added{};
            Check(AssignText(added.name, attribute.name.data(), attribute.name.size()));
            Check(AssignText(added.value, attribute.value.data(), attribute.value.size()));
            Check(AppendAttribute(node->attributes, added));
            ReleaseString(added.name);
            ReleaseString(added.value);
        }
    }

    while (data.remaining_bytes() > 0) {
        const std::string name = AnyName(data);
        if (data.ConsumeBool()) {
            CheckGetters(*parent, children, name, data);
        } else {
            CheckSetters(*parent, children, name, data);
        }
    }
    return 0;
}
