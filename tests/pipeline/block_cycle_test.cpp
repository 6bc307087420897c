// A stage that looks for its items at intervals gets every one of them,
// in order, though nothing wakes it for them; closing and cancelling
// still end its wait at once.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host/pipeline/block_cycle.h"

namespace sorvanta::test {
namespace {

using host::BlockCycle;
using namespace std::chrono_literals;

struct Item {
    int value = 0;
};

enum Stage : std::size_t { kMake, kLook, kReturn };

std::unique_ptr<BlockCycle<Item, 3>> CycleOf(std::size_t items)
{
    return std::make_unique<BlockCycle<Item, 3>>(items, [] { return std::make_unique<Item>(); });
}

TEST(BlockCycle, ConcurrentLookingStageTakesEveryItemInOrder)
{
    // Waking stages on either side of it, and one that looks.
    for (const auto interval : {1us, 25us, 2000us}) {
        SCOPED_TRACE(interval.count());
        auto cycle = CycleOf(3);
        cycle->LookEvery(kLook, interval);
        constexpr int kCount = 2000;
        std::vector<int> seen;
        std::thread looker([&] {
            while (Item* item = cycle->Take(kLook)) {
                seen.push_back(item->value);
                cycle->Pass(kLook, item);
            }
        });
        std::thread returner([&] {
            while (Item* item = cycle->Take(kReturn)) cycle->Pass(kReturn, item);
        });
        for (int i = 0; i < kCount; ++i) {
            Item* item = cycle->Take(kMake);
            ASSERT_NE(item, nullptr);
            item->value = i;
            cycle->Pass(kMake, item);
        }
        EXPECT_TRUE(cycle->WaitForAll(kMake));
        cycle->CloseAfter(kMake);
        looker.join();
        cycle->CloseAfter(kLook);
        returner.join();
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCount));
        for (int i = 0; i < kCount; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
}

TEST(BlockCycle, ConcurrentCloseAndCancelEndALookingWaitAtOnce)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "closed");
        auto cycle = CycleOf(2);
        // Far longer than the test may take: only a wake can end the wait.
        cycle->LookEvery(kLook, std::chrono::microseconds(std::chrono::hours(1)));
        std::thread looker([&] { EXPECT_EQ(cycle->Take(kLook), nullptr); });
        std::this_thread::sleep_for(10ms);
        if (cancel) {
            cycle->Cancel();
        } else {
            cycle->CloseAfter(kMake);
        }
        looker.join();
    }
}

} // namespace
} // namespace sorvanta::test
