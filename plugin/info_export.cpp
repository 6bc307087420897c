// PlugInInfo: what the host shows for this plug-in.
#include "include/sorvanta.h"
#include "module/export_guard.h"
#include "plugin/plugin_identity.h"

extern "C" SORVANTA_API int SORVANTA_CALL PlugInInfo(PlugInInfoRecord* info)
{
    return sorvanta::GuardedExport(0, [&] {
        // The caller must set `size` before the call. A record of any other size gets the answer 0
        // and is left unwritten, as its layout may differ.
        if (info->size != sizeof(PlugInInfoRecord)) return 0;
        info->reserved = 0;
        info->name = sorvanta::kDisplayName;
        info->maker = sorvanta::kMakerName;
        info->version = sorvanta::kVersionWord;
        return 1;
    });
}
