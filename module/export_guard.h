// The frame every export and every message to the module's windows runs in.
//
// It first makes the module's state current on the calling thread and puts
// the caller's back on every way out (module_state.h). A C++ exception must
// never leave: the host was built by another compiler, cannot unwind our
// frames, and would be ended. Anything thrown therefore turns into the
// entry's failure result.
#pragma once

#include <utility>

#include "module/module_state.h"

namespace sorvanta {

template <typename Result, typename Body>
Result GuardedExport(Result onFailure, Body&& body) noexcept
{
    const module::ModuleStateScope moduleState;
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return onFailure;
    }
}

} // namespace sorvanta
