// Counts what the real-time thread must never do: take memory from the heap
// or give it back, and (outside the sanitizer builds, whose runtimes own
// these functions) lock a mutex. Counts only while armed, on any thread.
#pragma once

#include <cstddef>

namespace sorvanta::testing {

struct ForbiddenCalls {
    std::size_t allocations = 0; // malloc, calloc, realloc, the aligned forms, free
    std::size_t locks = 0;       // pthread_mutex_lock and its try and timed forms
};

class ForbiddenCallWatch {
public:
    ForbiddenCallWatch();  // armed from here
    ~ForbiddenCallWatch(); // disarmed
    ForbiddenCallWatch(const ForbiddenCallWatch&) = delete;
    ForbiddenCallWatch& operator=(const ForbiddenCallWatch&) = delete;

    ForbiddenCalls Seen() const;
    static bool CountsLocks();
};

} // namespace sorvanta::testing
