// Running out of memory: every allocation an operation makes is refused in
// turn; each refusal must give a failure result and leave the tree, its use
// counts and the heap exactly as they were.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "nodes/node_lifetime.h"
#include "nodes/node_tree.h"
#include "nodes/scoped_xml_string.h"
#include "nodes/value_accessors.h"
#include "tests/nodes/heap_accounting.h"
#include "tests/nodes/tree_inspection.h"

namespace sorvanta {
namespace {

using test_support::Describe;
using test_support::HeapAccounting;

class AllocationFailure : public ::testing::Test {
protected:
    HeapAccounting heap;
    OwnedXmlNode root = MakeXmlNode("Preset");
    XmlNode* delay = nullptr;
    ScopedXmlString holder; // shares the Delay value's buffer

    void SetUp() override
    {
        delay = AddChild(*root, "Delay");
        ASSERT_NE(delay, nullptr);
        ASSERT_NE(SetAttribute(*delay, "Value", "0A0B"), nullptr);
        ASSERT_NE(SetAttribute(*delay, "Unit", "ms"), nullptr);
        ASSERT_NE(SetAttribute(*root, "Frozen", "yes"), nullptr);
        ASSERT_TRUE(MakeUnshareable(root->attributes.begin[0].value));
        ASSERT_TRUE(GetAttribute(*delay, "Value", holder.get()));
    }

    // The number of allocations the operation needs when none is refused.
    long RefuseEachInTurn(const std::function<bool()>& operation)
    {
        for (long k = 0;; ++k) {
            const std::string before = Describe(*root);
            const long balance = heap.Balance();
            heap.RefuseAllocation(k);
            const bool succeeded = operation();
            const bool refused = heap.RefusedOne();
            heap.RefuseNothing();
            if (!refused) {
                EXPECT_TRUE(succeeded);
                return k;
            }
            EXPECT_FALSE(succeeded) << "allocation " << k << " was refused";
            EXPECT_EQ(Describe(*root), before) << "after refusing allocation " << k;
            EXPECT_EQ(heap.Balance(), balance) << "after refusing allocation " << k;
        }
    }
};

TEST_F(AllocationFailure, TreeOperationsFailCleanly)
{
    EXPECT_EQ(RefuseEachInTurn([&] { return AddChild(*root, "ExVol") != nullptr; }), 2);
    EXPECT_GE(RefuseEachInTurn([&] { return SetAttribute(*delay, "unit", "s") != nullptr; }), 1);
    // Full storage with a frozen buffer inside: the move copies it.
    EXPECT_GE(RefuseEachInTurn([&] { return SetAttribute(*root, "Second", "2") != nullptr; }), 4);
}

TEST_F(AllocationFailure, SettersFailCleanly)
{
    EXPECT_GE(RefuseEachInTurn([&] { return SetDwordValue(*root, "DryOut", 100); }), 5);
    EXPECT_GE(RefuseEachInTurn([&] { return SetDwordValue(*root, "Delay", 6); }), 1);
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_GE(RefuseEachInTurn([&] { return SetBinaryValue(*root, "Block", bytes, 3); }), 5);
}

TEST_F(AllocationFailure, GettersFailCleanlyAndLeaveTheResultAlone)
{
    ScopedXmlString out;
    ASSERT_TRUE(AssignText(out.get(), "previous", 8));
    EXPECT_EQ(RefuseEachInTurn([&] {
                  const bool read = GetAttribute(*root, "Frozen", out.get());
                  if (!read) {
                      EXPECT_EQ(out.view(), "previous");
                  }
                  return read;
              }),
              1);
    EXPECT_EQ(out.view(), "yes");

    std::uint8_t data[2] = {0x5A, 0x5A};
    // The text is shared with `holder`, so reading it first makes a copy.
    EXPECT_EQ(RefuseEachInTurn([&] {
                  const bool read = GetBinaryValue(*root, "Delay", data, 2) == 2;
                  if (!read) {
                      EXPECT_EQ(data[0], 0x5A);
                  }
                  return read;
              }),
              1);
    EXPECT_EQ(data[1], 0x0B);
}

} // namespace
} // namespace sorvanta
