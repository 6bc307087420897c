// The DLL's entry point. It only records the module's own instance handle:
// the host's (GetModuleHandle(NULL)) would find neither our dialog template
// nor our windows. Loading the common controls waits for the first window,
// because the loader lock is held here.
#include <windows.h>

#include "module/module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH) sorvanta::module::AttachModule(instance);
    if (reason == DLL_PROCESS_DETACH) sorvanta::module::DetachModule();
    return TRUE;
}
