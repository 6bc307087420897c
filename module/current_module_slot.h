// Where each thread keeps the module state current on it: one pointer per
// thread, read and written by every entry, ProcessStream's included.
//
// The 32-bit Windows compiler has no native thread_local: it emulates it
// through the threads library, whose every access takes a lock, and that
// was some 8 % of ProcessStream's time on blocks of 256 frames. There a
// slot of the system's own thread storage stands in for it.
#pragma once

#include "module/module_state.h"

namespace sorvanta::module {

// Null on a thread that has never been inside an entry.
const ModuleState* LoadCurrentModule() noexcept;
void StoreCurrentModule(const ModuleState* state) noexcept;

// Gives the slot back to the system when the module is unloaded. Nothing
// may load or store after it.
void ReleaseCurrentModuleSlot() noexcept;

} // namespace sorvanta::module
