/*
 * Reads a record through the plug-in's own node save, so the values are what a host would get,
 * after truncation, and a record made from 29 percent shows 28.
 */
#include "tests/plugin/saved_parameters.h"

#include <gtest/gtest.h>

#include "include/sorvanta_parameters.h"
#include "nodes/node_lifetime.h"
#include "nodes/value_accessors.h"
#include "tests/plugin/plugin_under_test.h"

namespace sorvanta::testing {

StoredParameters SavedParameters(const EffectSettings* settings)
{
    OwnedXmlNode node = MakeXmlNode("Preset");
    EXPECT_EQ(Plugin().SavePresetXml(node.get(), settings), 1);
    StoredParameters values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const char* key = kParameterTable[i].key;
        EXPECT_TRUE(GetDwordValue(*node, key, values[i])) << key;
    }
    return values;
}

OwnedRecord::~OwnedRecord()
{
    Plugin().Free(settings);
}

} // namespace sorvanta::testing
