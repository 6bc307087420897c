// The module's own state, and the switch that makes it current.
//
// The module's state is small: its instance handle, which names the module
// whose resources (the dialog template) and window ownership the code uses,
// captured once by the entry point. Every entry from the host (each export
// and each message to one of the module's windows) makes this state current
// on the calling thread for its duration and puts back what the thread had
// on every way out, so that nested entries unwind in order and entries on
// other threads see nothing of each other. Which object a new window adopts
// travels with its creation call instead (settings_window_win32.cpp).
#pragma once

namespace sorvanta::module {

// An HINSTANCE on Windows; null on the native build, which has no resources.
using InstanceHandle = void*;

struct ModuleState {
    InstanceHandle instance = nullptr;
};

// Called once by the module's entry point at process attach, before any
// export can run.
void AttachModule(InstanceHandle instance) noexcept;

// Called once by the module's entry point at process detach, after the
// last export has returned.
void DetachModule() noexcept;

// The state current on the calling thread: this module's inside an entry,
// null outside one.
const ModuleState* CurrentModule() noexcept;

// Makes the module's state current on this thread while it lives.
class ModuleStateScope {
public:
    ModuleStateScope() noexcept;
    ~ModuleStateScope();
    ModuleStateScope(const ModuleStateScope&) = delete;
    ModuleStateScope& operator=(const ModuleStateScope&) = delete;

private:
    const ModuleState* previous_;
};

} // namespace sorvanta::module
