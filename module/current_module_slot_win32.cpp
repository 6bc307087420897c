#include "module/current_module_slot.h"

#include <windows.h>

namespace sorvanta::module {
namespace {

// Taken on first use rather than at process attach, so that programs that
// link the module without its entry point (its tests) have one too.
DWORD SlotIndex() noexcept
{
    static const DWORD index = TlsAlloc();
    return index;
}

// Only where the process has no slot left to give: slow, but still per
// thread.
thread_local const ModuleState* t_withoutSlot = nullptr;

} // namespace

const ModuleState* LoadCurrentModule() noexcept
{
    const DWORD index = SlotIndex();
    if (index == TLS_OUT_OF_INDEXES) return t_withoutSlot;
    // TlsGetValue clears the thread's last error, and the host may still
    // want the one it had before calling us.
    const DWORD lastError = GetLastError();
    const auto* state = static_cast<const ModuleState*>(TlsGetValue(index));
    SetLastError(lastError);
    return state;
}

void StoreCurrentModule(const ModuleState* state) noexcept
{
    const DWORD index = SlotIndex();
    if (index == TLS_OUT_OF_INDEXES) {
        t_withoutSlot = state;
        return;
    }
    TlsSetValue(index, const_cast<ModuleState*>(state));
}

void ReleaseCurrentModuleSlot() noexcept
{
    const DWORD index = SlotIndex();
    if (index != TLS_OUT_OF_INDEXES) TlsFree(index);
}

} // namespace sorvanta::module
