// The ports as lilv reads them from the generated Turtle: every control
// carries the parameter table's symbol, name, range, default and unit.
#include <gtest/gtest.h>

#include <string>

#include "tests/lv2/bundle_under_test.h"
#include "include/sorvanta_parameters.h"

namespace sorvanta::testing {
namespace {

// Whatever is not Percent counts as milliseconds, so a further unit would need a case of its own
// here.
std::string UnitUri(ParameterUnit unit)
{
    return std::string("http://lv2plug.in/ns/extensions/units#") + (unit == ParameterUnit::Percent ? "pc" : "ms");
}

TEST(Lv2Ports, ControlsCarryTheParameterTable)
{
    LilvWorld* world = Bundle::Get().World();
    const LilvPlugin* plugin = Bundle::Get().Plugin();
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), lv2::kPortCount);
    LilvNode* unitPredicate = lilv_new_uri(world, "http://lv2plug.in/ns/extensions/units#unit");
    for (const lv2::ControlPortSpec& control : lv2::kControlPorts) {
        // A control port carries two numbers: index is its place among the plug-in's ports,
        // parameter its row in the table.
        const ParameterInfo& parameter = kParameterTable[control.parameter];
        SCOPED_TRACE(parameter.key);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, control.index);
        ASSERT_NE(port, nullptr);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), parameter.symbol);
        // lilv hands out a new node for the name, to be freed here, while the symbol above stays
        // owned by the port.
        LilvNode* name = lilv_port_get_name(plugin, port);
        EXPECT_STREQ(lilv_node_as_string(name), parameter.label);
        lilv_node_free(name);
        LilvNode* defaultValue = nullptr;
        LilvNode* minimum = nullptr;
        LilvNode* maximum = nullptr;
        lilv_port_get_range(plugin, port, &defaultValue, &minimum, &maximum);
        // lilv gives floats, so the table's values are narrowed to float before the exact
        // comparison.
        EXPECT_EQ(lilv_node_as_float(defaultValue), static_cast<float>(parameter.creationDefault));
        EXPECT_EQ(lilv_node_as_float(minimum), static_cast<float>(parameter.minimum));
        EXPECT_EQ(lilv_node_as_float(maximum), static_cast<float>(parameter.maximum));
        lilv_node_free(defaultValue);
        lilv_node_free(minimum);
        lilv_node_free(maximum);
        LilvNodes* units = lilv_port_get_value(plugin, port, unitPredicate);
        // With exactly one unit, the first node is the whole answer.
        ASSERT_EQ(lilv_nodes_size(units), 1u);
        // Compared as text, not as pointers, since UnitUri returns a std::string.
        EXPECT_EQ(lilv_node_as_uri(lilv_nodes_get_first(units)), UnitUri(parameter.unit));
        lilv_nodes_free(units);
    }
    lilv_node_free(unitPredicate);
}

} // namespace
} // namespace sorvanta::testing
