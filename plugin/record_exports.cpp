// CopySettings, Free and SetStreamCallBack: a record's life outside streams.
#include "effect_settings.h"
#include "include/sorvanta.h"
#include "module/export_guard.h"

using sorvanta::GuardedExport;

// Host thread, outside processing. Allocates.
extern "C" SORVANTA_API int SORVANTA_CALL CopySettings(EffectSettings** copy, const EffectSettings* source)
{
    return GuardedExport(0, [&] {
        *copy = sorvanta::CopyParameters(*source).release();
        return *copy != nullptr ? 1 : 0;
    });
}

// Host thread, never while another export or the settings window works on
// the record. Frees the delay line and, if the host left a stream open, its
// work block.
extern "C" SORVANTA_API int SORVANTA_CALL Free(EffectSettings* settings)
{
    return GuardedExport(0, [&] {
        delete settings;
        return 1;
    });
}

// Any host thread; may be called while a stream is open, the next pull uses
// the new pair. No allocation.
extern "C" SORVANTA_API int SORVANTA_CALL SetStreamCallBack(StreamCallback callback, void* callbackData,
                                                            EffectSettings* settings)
{
    return GuardedExport(0, [&] {
        settings->callback = callback;
        settings->callbackData = callbackData;
        return 1;
    });
}
