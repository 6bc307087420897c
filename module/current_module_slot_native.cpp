/*
 * Keeps the pointer in a native thread_local, which starts null on each thread and needs no
 * release.
 */
#include "module/current_module_slot.h"

namespace sorvanta::module {
namespace {

thread_local const ModuleState* t_current = nullptr;

} // namespace

const ModuleState* LoadCurrentModule() noexcept { return t_current; }

void StoreCurrentModule(const ModuleState* state) noexcept { t_current = state; }

void ReleaseCurrentModuleSlot() noexcept {}

} // namespace sorvanta::module
