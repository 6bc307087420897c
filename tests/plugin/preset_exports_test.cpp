// The preset exports with the record and the shared heap in view: a save
// into the host's tree that runs out of memory says so instead of
// reporting success, and nothing leaves the export.
#include <gtest/gtest.h>

#include "nodes/node_lifetime.h"
#include "nodes/node_tree.h"
#include "plugin/effect_settings.h"
#include "tests/nodes/heap_accounting.h"

namespace sorvanta::testing {
namespace {

TEST(PresetExports, ASaveIntoTheTreeThatRunsOutOfMemoryReturnsZero)
{
    EffectSettings* settings = nullptr;
    ASSERT_EQ(Initialize(nullptr, nullptr, nullptr, &settings), 1);
    OwnedXmlNode node = MakeXmlNode("Preset");
    {
        test_support::HeapAccounting heap;
        for (long k = 0;; ++k) {
            heap.RefuseAllocation(k);
            const int result = SavePresetXml(node.get(), settings);
            if (!heap.RefusedOne()) {
                EXPECT_EQ(result, 1);
                break;
            }
            EXPECT_EQ(result, 0) << "allocation " << k << " refused";
        }
        heap.RefuseNothing();
    }
    EXPECT_NE(FindChild(*node, "FacFading"), nullptr);
    Free(settings);
}

} // namespace
} // namespace sorvanta::testing
