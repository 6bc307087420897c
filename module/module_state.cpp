#include "module/module_state.h"

namespace sorvanta::module {
namespace {

// Written once at process attach, read-only afterwards.
ModuleState g_module;
// Per thread, so a switch on one thread never affects another and needs no
// lock.
thread_local const ModuleState* t_current = nullptr;

} // namespace

void AttachModule(InstanceHandle instance) noexcept { g_module.instance = instance; }

const ModuleState* CurrentModule() noexcept { return t_current; }

ModuleStateScope::ModuleStateScope() noexcept : previous_(t_current) { t_current = &g_module; }

ModuleStateScope::~ModuleStateScope() { t_current = previous_; }

} // namespace sorvanta::module
