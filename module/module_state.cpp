#include "module/module_state.h"

#include "module/current_module_slot.h"

namespace sorvanta::module {
namespace {

// Written once at process attach, read-only afterwards. Which state is
// current is kept per thread, so a switch on one thread never affects
// another and needs no lock.
ModuleState g_module;

} // namespace

void AttachModule(InstanceHandle instance) noexcept { g_module.instance = instance; }

void DetachModule() noexcept { ReleaseCurrentModuleSlot(); }

const ModuleState* CurrentModule() noexcept { return LoadCurrentModule(); }

ModuleStateScope::ModuleStateScope() noexcept : previous_(LoadCurrentModule()) { StoreCurrentModule(&g_module); }

ModuleStateScope::~ModuleStateScope() { StoreCurrentModule(previous_); }

} // namespace sorvanta::module
