// A fixed set of buffers going round a cycle of stages, each stage on a
// thread of its own: a stage takes a buffer, works on it and passes it to
// the next, the last back to the first. Nothing is allocated after
// construction, so memory stays flat however long the stream runs.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sorvanta::host {

template <typename Item, std::size_t Stages>
class BlockCycle {
public:
    // `count` items, made by `make`, all waiting for the first stage.
    BlockCycle(std::size_t count, const std::function<std::unique_ptr<Item>()>& make)
    {
        for (auto& ring : waiting_) ring = Ring(count);
        for (std::size_t i = 0; i < count; ++i) {
            pool_.push_back(make());
            waiting_[0].Push(pool_.back().get());
        }
    }
    BlockCycle(const BlockCycle&) = delete;
    BlockCycle& operator=(const BlockCycle&) = delete;

    // The thread of `stage` looks for items every `interval` while it has
    // none, instead of being woken for each: what passes an item to it
    // then makes no system call. Closing and cancelling still wake it.
    // Only for a stage with a thread of its own.
    void LookEvery(std::size_t stage, std::chrono::microseconds interval)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        lookEvery_[stage] = interval;
    }

    // Waits for an item for `stage`; null once cancelled, or once the stage
    // is closed and has nothing left.
    Item* Take(std::size_t stage)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        Ring& ring = waiting_[stage];
        const auto ready = [&] { return cancelled_ || !ring.Empty() || closed_[stage]; };
        if (lookEvery_[stage].count() > 0) {
            // Each look that finds nothing waits twice as long before the
            // next, up to a few milliseconds: a stage held up elsewhere (a
            // slow disk) costs its looking threads next to nothing. Looking
            // every 25 us for half a second took a fifth of a processor
            // (110 ms) here, with this back-off 9 ms.
            const auto longest = std::max(lookEvery_[stage], kLongestLook);
            for (auto interval = lookEvery_[stage]; !ready(); interval = std::min(2 * interval, longest)) {
                arrived_[stage].wait_for(lock, interval);
            }
        } else {
            arrived_[stage].wait(lock, ready);
        }
        if (cancelled_ || ring.Empty()) return nullptr;
        return ring.Pop();
    }

    // Hands `item` on to the stage after `stage`.
    void Pass(std::size_t stage, Item* item)
    {
        const std::size_t next = (stage + 1) % Stages;
        bool wake = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            waiting_[next].Push(item);
            // A stage that looks for items is woken only once everything is
            // there, for WaitForAll().
            wake = lookEvery_[next].count() == 0 || waiting_[next].Count() == pool_.size();
        }
        if (wake) arrived_[next].notify_one();
    }

    // Nothing more will reach the stage after `stage`.
    void CloseAfter(std::size_t stage)
    {
        const std::size_t next = (stage + 1) % Stages;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            closed_[next] = true;
        }
        arrived_[next].notify_all();
    }

    // Waits until every item waits for `stage`, that is, until all that
    // was handed on from it has come round again. False once cancelled.
    bool WaitForAll(std::size_t stage)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const Ring& ring = waiting_[stage];
        arrived_[stage].wait(lock, [&] { return cancelled_ || ring.Count() == pool_.size(); });
        return !cancelled_;
    }

    // A stage gives up: every wait ends with null.
    void Cancel()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            cancelled_ = true;
        }
        for (auto& arrived : arrived_) arrived.notify_all();
    }

private:
    static constexpr std::chrono::microseconds kLongestLook{4000};

    // Holds at most every item of the pool, so it never grows.
    class Ring {
    public:
        Ring() = default;
        explicit Ring(std::size_t capacity) : items_(capacity) {}
        bool Empty() const { return count_ == 0; }
        std::size_t Count() const { return count_; }
        void Push(Item* item)
        {
            items_[(first_ + count_) % items_.size()] = item;
            ++count_;
        }
        Item* Pop()
        {
            Item* item = items_[first_];
            first_ = (first_ + 1) % items_.size();
            --count_;
            return item;
        }

    private:
        std::vector<Item*> items_;
        std::size_t first_ = 0;
        std::size_t count_ = 0;
    };

    std::vector<std::unique_ptr<Item>> pool_;
    std::mutex mutex_;
    // One a stage: each stage has one thread, and only it needs waking
    // when an item reaches it.
    std::array<std::condition_variable, Stages> arrived_;
    std::array<Ring, Stages> waiting_;
    std::array<bool, Stages> closed_{};
    std::array<std::chrono::microseconds, Stages> lookEvery_{};
    bool cancelled_ = false;
};

} // namespace sorvanta::host
