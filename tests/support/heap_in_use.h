// Whether a stretch of work gives back every block it took from the C
// runtime's heap.
//
//   - Windows (under Wine too): the runtime DLL's heap, which the plug-in,
//     its C++ allocator and the host all use, walked block by block before
//     and after.
//   - Native under AddressSanitizer: its leak checker, which finds every
//     block that nothing points to any more.
//   - Plain native builds cannot tell: the C library keeps freed small
//     blocks in per-thread caches that its statistics count as in use.
#pragma once

#include <cstddef>
#include <string>

namespace sorvanta::testing {

class HeapProbe {
public:
    static bool Available();

    // Takes the heap's state now.
    HeapProbe();

    // Empty when nothing was left behind since construction; else what was.
    std::string Leaks() const;

private:
    struct Use {
        std::size_t bytes = 0;
        std::size_t blocks = 0;
        std::string problem;
    };
    static Use Measure();

    Use before_;
};

} // namespace sorvanta::testing
