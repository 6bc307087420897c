// The frame every export runs in.
//
// A C++ exception must never leave an export: the host was built by another
// compiler, cannot unwind our frames, and would be ended. Every export body
// therefore runs here, and anything thrown turns into the export's failure
// result.
#pragma once

#include <utility>

namespace sorvanta {

template <typename Result, typename Body>
Result GuardedExport(Result onFailure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return onFailure;
    }
}

} // namespace sorvanta
