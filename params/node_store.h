// The node store: each value is a child of the host's node, named after
// the value, whose attribute "Value" holds it as text (the typed accessors
// of the node tree). An "LSS" block is two children, "SIZE_LSS_" + name
// and "DATA_LSS_" + name (hexadecimal bytes). A "STRING" variable is an
// XmlString, the tree's own string type, so a read may share the stored
// text's buffer.
#pragma once

#include "nodes/xml_node.h"
#include "params/value_store.h"

namespace sorvanta {

class NodeStore final : public ValueStore {
public:
    explicit NodeStore(XmlNode& node) noexcept : node_(node) {}

    // A block whose size child is missing becomes size 0 and null data;
    // otherwise a new zeroed block of the stored size, filled from the
    // data child as far as its text reaches.
    void Read(const ValueEntry& entry) noexcept override;
    bool Write(const ValueEntry& entry) noexcept override;

private:
    XmlNode& node_;
};

} // namespace sorvanta
