#include "host/presets/xml_tree_file.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>

#include "host/host_error.h"
#include "host/files/text_file.h"
#include "nodes/attribute_array.h"
#include "nodes/node_links.h"
#include "nodes/node_tree.h"

namespace sorvanta::host {
namespace {

// The node operations report a full heap by their result; here it is an
// exception like any other allocation of the host's.
template <typename T>
T* Checked(T* allocated)
{
    if (allocated == nullptr) throw std::bad_alloc();
    return allocated;
}

// Copying, and later destroying, a tree goes one call deeper per level;
// no preset comes near this, but a hostile file could exhaust the stack.
constexpr int kDeepestNesting = 256;

// The names that SetAttribute takes for one: ASCII letters in either case.
std::string FoldedName(const char* name)
{
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// The attributes of `element` on the new `node`, as SetAttribute would set
// them one after another (a later one of the same name replaces the
// earlier one's value), in time linear in their number: SetAttribute
// looks through the attributes before it each time, which took minutes
// for one element of a hundred thousand attributes.
void CopyAttributes(const pugi::xml_node& element, XmlNode& node)
{
    std::unordered_map<std::string, std::size_t> places;  // folded name, index
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const auto [place, added] = places.try_emplace(FoldedName(attribute.name()), AttributeCount(node.attributes));
        if (!added) {
            if (!StringRef(attribute.value()).CopyInto(node.attributes.begin[place->second].value)) {
                throw std::bad_alloc();
            }
            continue;
        }
        XmlAttribute built{};
        const bool appended = StringRef(attribute.name()).CopyInto(built.name) &&
                              StringRef(attribute.value()).CopyInto(built.value) &&
                              AppendAttribute(node.attributes, built);
        DestroyAttribute(built);
        if (!appended) throw std::bad_alloc();
    }
}

// A preset is a handful of elements and attributes; the size cap on files
// would allow millions, each a node or attribute of the shared tree, and a
// 16 MB file of empty elements took nearly a gigabyte.
constexpr std::size_t kMostElements = 100000;
constexpr std::size_t kMostAttributes = 100000;

struct CopyCounts {
    std::size_t elements = 0;
    std::size_t attributes = 0;
};

void CopyElement(const pugi::xml_node& element, XmlNode& node, int depth, CopyCounts& counts,
                 const std::string& origin)
{
    if (depth > kDeepestNesting) {
        throw HostError(origin, "elements nested deeper than " + std::to_string(kDeepestNesting) + " levels");
    }
    if (++counts.elements > kMostElements) {
        throw HostError(origin, "more than " + std::to_string(kMostElements) + " elements; a preset has a few");
    }
    for (auto attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        if (++counts.attributes > kMostAttributes) {
            throw HostError(origin, "more than " + std::to_string(kMostAttributes) + " attributes; a preset has a few");
        }
    }
    CopyAttributes(element, node);
    for (const pugi::xml_node& child : element.children()) {
        if (child.type() == pugi::node_element) {
            CopyElement(child, *Checked(AddChild(node, child.name())), depth + 1, counts, origin);
        }
    }
}

void CopyNode(const XmlNode& node, pugi::xml_node element)
{
    for (const XmlAttribute* attribute = node.attributes.begin; attribute != node.attributes.end; ++attribute) {
        element.append_attribute(TextOf(attribute->name)).set_value(TextOf(attribute->value));
    }
    for (const XmlNodeBase* child = node.base.firstChild; child != nullptr; child = child->nextSibling) {
        const XmlNode& childNode = *AsXmlNode(child);
        CopyNode(childNode, element.append_child(TextOf(childNode.name)));
    }
}

std::size_t LineAt(const std::string& text, std::ptrdiff_t offset)
{
    const auto end = text.begin() + std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size()));
    return static_cast<std::size_t>(std::count(text.begin(), end, '\n')) + 1;
}

} // namespace

OwnedXmlNode ParseXmlTree(const std::string& text, const std::string& origin)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (parsed.status == pugi::status_no_document_element) throw HostError(origin, "not an XML preset: it has no element");
    if (!parsed) {
        std::string reason = parsed.description();
        if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        throw HostError(origin, "malformed XML at line " + std::to_string(LineAt(text, parsed.offset)) + ": " + reason);
    }
    const pugi::xml_node rootElement = document.document_element();
    OwnedXmlNode root = MakeXmlNode(rootElement.name());
    if (!root) throw std::bad_alloc();
    CopyCounts counts;
    CopyElement(rootElement, *root, 1, counts, origin);
    return root;
}

OwnedXmlNode ReadXmlTree(const std::string& path) { return ParseXmlTree(ReadTextFile(path), path); }

std::string FormatXmlTree(const XmlNode& root)
{
    pugi::xml_document document;
    CopyNode(root, document.append_child(TextOf(root.name)));
    std::ostringstream text;
    document.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

} // namespace sorvanta::host
