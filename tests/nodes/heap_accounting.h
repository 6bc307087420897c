// Watches the module's traffic on the shared heap for as long as it lives:
// counts blocks in and out, and can refuse one chosen allocation so tests
// can walk every failure point of an operation.
#pragma once

#include <vector>

namespace sorvanta::test_support {

class HeapAccounting {
public:
    HeapAccounting() noexcept;
    ~HeapAccounting();
    HeapAccounting(const HeapAccounting&) = delete;
    HeapAccounting& operator=(const HeapAccounting&) = delete;

    long Allocations() const noexcept;
    long Frees() const noexcept;
    // Blocks the module allocated minus blocks it freed (its own or not).
    long Balance() const noexcept { return Allocations() - Frees(); }
    // Every block freed, in order.
    const std::vector<const void*>& FreedBlocks() const noexcept;

    // The allocation `index` places after this call (0 = the next one)
    // fails; all others succeed.
    void RefuseAllocation(long index) noexcept;
    void RefuseNothing() noexcept;
    bool RefusedOne() const noexcept;
};

} // namespace sorvanta::test_support
