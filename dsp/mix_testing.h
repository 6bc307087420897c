// For tests only: the mix's narrower paths on a processor that has wider
// ones. Processors without AVX mix two samples at a time, and those with
// AVX but not AVX-512 four; a test on a wider one would otherwise reach
// those loops only for leftover samples.
// Nothing here is exported from the plug-in.
#pragma once

#include <cstddef>

namespace sorvanta::testing {

// Groups of at most `widest` samples (8, 4, 2 or 1) from the next call of
// MixStereo on; 8, the default, leaves the choice to the processor.
// Returns the limit it replaces. Not for use while another thread mixes.
std::ptrdiff_t LimitMixGroupsForTesting(std::ptrdiff_t widest) noexcept;

// The limit for one scope, restored when it ends.
class ScopedMixGroupLimit {
public:
    explicit ScopedMixGroupLimit(std::ptrdiff_t widest) noexcept : previous_(LimitMixGroupsForTesting(widest)) {}
    ~ScopedMixGroupLimit() { LimitMixGroupsForTesting(previous_); }
    ScopedMixGroupLimit(const ScopedMixGroupLimit&) = delete;
    ScopedMixGroupLimit& operator=(const ScopedMixGroupLimit&) = delete;

private:
    std::ptrdiff_t previous_;
};

} // namespace sorvanta::testing
