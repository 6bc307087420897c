// CopySettings, Free and SetStreamCallBack: a record's life outside streams.
#include "include/sorvanta.h"
#include "module/export_guard.h"
#include "plugin/effect_settings.h"

using sorvanta::GuardedExport;

// The caller owns the copy and frees it separately; whatever `*copy` pointed to before is
// overwritten, not freed.
extern "C" SORVANTA_API int SORVANTA_CALL CopySettings(EffectSettings** copy, const EffectSettings* source)
{
    return GuardedExport(0, [&] {
        *copy = sorvanta::CopyParameters(*source).release();
        return *copy != nullptr ? 1 : 0;
    });
}

extern "C" SORVANTA_API int SORVANTA_CALL Free(EffectSettings* settings)
{
    return GuardedExport(0, [&] {
        // Deleting null does nothing, so Free(nullptr) also returns 1.
        delete settings;
        return 1;
    });
}

extern "C" SORVANTA_API int SORVANTA_CALL SetStreamCallBack(StreamCallback callback, void* callbackData,
                                                            EffectSettings* settings)
{
    return GuardedExport(0, [&] {
        // ProcessStream reads both fields, so neither may change while it runs; a null callback
        // makes it return 0 samples.
        settings->callback = callback;
        settings->callbackData = callbackData;
        return 1;
    });
}
