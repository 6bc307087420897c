// What the C runtime's heap holds, for checking that a stretch of work
// gives back everything it took.
//
//   - Windows (under Wine too): the runtime DLL's heap, which the plug-in,
//     its C++ allocator and the host all use, walked block by block.
//   - Native: the C library's count of bytes in use; under
//     AddressSanitizer, whose allocator keeps no such count, its leak
//     checker instead.
#pragma once

#include <cstddef>
#include <string>

namespace sorvanta::testing {

class HeapProbe {
public:
    // Takes the heap's state now.
    HeapProbe();

    // Empty when the heap holds what it held at construction (or, under
    // the leak checker, when nothing allocated is unreachable); else what
    // differs.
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
