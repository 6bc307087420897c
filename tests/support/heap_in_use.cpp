/*
 * Compares the heap at construction with the heap when Leaks() is called. On Windows both readings
 * come from the same walk over the heap's blocks; under AddressSanitizer the readings stay empty
 * and Leaks() asks the leak checker instead. Elsewhere Leaks() returns an empty string, so only
 * Available() tells a pass from no answer.
 */
#include "tests/support/heap_in_use.h"

#if defined(_WIN32)
#include <malloc.h>
#elif defined(__SANITIZE_ADDRESS__)
#define SORVANTA_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVANTA_LEAK_CHECKER 1
#endif
#endif

#if defined(SORVANTA_LEAK_CHECKER)
#include <sanitizer/lsan_interface.h>
#endif

namespace sorvanta::testing {

bool HeapProbe::Available()
{
#if defined(_WIN32) || defined(SORVANTA_LEAK_CHECKER)
    return true;
#else
    return false;
#endif
}

HeapProbe::HeapProbe() : before_(Measure()) {}

HeapProbe::Use HeapProbe::Measure()
{
    Use use;
#if defined(_WIN32)
    _HEAPINFO entry{};
    int status;
    // The zeroed entry starts the walk at the first block; each call then advances it.
    while ((status = _heapwalk(&entry)) == _HEAPOK) {
        if (entry._useflag == _USEDENTRY) {
            use.bytes += entry._size;
            ++use.blocks;
        }
    }
    // Stopping anywhere but _HEAPEND leaves partial totals, so Leaks() returns this text instead
    // of comparing them.
    if (status != _HEAPEND) use.problem = "the runtime's heap cannot be walked (status " + std::to_string(status) + ")";
#endif
    return use;
}

std::string HeapProbe::Leaks() const
{
#if defined(SORVANTA_LEAK_CHECKER)
    return __lsan_do_recoverable_leak_check() != 0 ? "the leak checker found unreachable blocks (report above)" : "";
#elif defined(_WIN32)
    const Use after = Measure();
    if (!before_.problem.empty() || !after.problem.empty()) return before_.problem + after.problem;
    // A decrease counts as a difference too.
    if (after.bytes == before_.bytes && after.blocks == before_.blocks) return "";
    return std::to_string(before_.bytes) + " bytes in " + std::to_string(before_.blocks) + " blocks before, " +
           std::to_string(after.bytes) + " bytes in " + std::to_string(after.blocks) + " blocks after";
#else
    return "";
#endif
}

} // namespace sorvanta::testing
