#include "module/current_module_slot.h"

#include <windows.h>
#include <winternl.h>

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

// The first TLS_MINIMUM_AVAILABLE slots sit in the thread's environment
// block itself (winternl.h), where TlsGetValue and TlsSetValue read and
// write them; reading them there costs two loads instead of several calls
// into the system for each export. Later slots go through the functions.
// GCC takes the segment-relative read inside NtCurrentTeb for an access
// to an empty array and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
void** SlotInBlock(DWORD index) noexcept
{
    return index < TLS_MINIMUM_AVAILABLE ? &NtCurrentTeb()->TlsSlots[index] : nullptr;
}
#pragma GCC diagnostic pop

} // namespace

const ModuleState* LoadCurrentModule() noexcept
{
    const DWORD index = SlotIndex();
    if (void** slot = SlotInBlock(index)) return static_cast<const ModuleState*>(*slot);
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
    if (void** slot = SlotInBlock(index)) {
        *slot = const_cast<ModuleState*>(state);
        return;
    }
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
