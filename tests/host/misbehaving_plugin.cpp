// A stand-in plug-in with every export, whose ProcessStream misbehaves in
// the way $SORVANTA_TEST_PLUGIN_MODE names, so that the host's handling of
// a failure in the middle of a stream can be seen:
//   stall    - pulls one block, then never returns (creating the file
//              $SORVANTA_TEST_STALL_MARKER, when set, to say so);
//   overrun  - claims more samples than it was asked for.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "include/sorvanta.h"

struct EffectSettings {
    StreamCallback callback = nullptr;
    void* callbackData = nullptr;
};

extern "C" {

SORVANTA_API int SORVANTA_CALL PlugInInfo(PlugInInfoRecord*) { return 0; }

SORVANTA_API int SORVANTA_CALL Initialize(const char*, const char*, SorvantaKey, EffectSettings** settings)
{
    *settings = new (std::nothrow) EffectSettings;
    return *settings != nullptr ? 1 : 0;
}

SORVANTA_API int SORVANTA_CALL Free(EffectSettings* settings)
{
    delete settings;
    return 1;
}

SORVANTA_API int SORVANTA_CALL SetStreamCallBack(StreamCallback callback, void* callbackData, EffectSettings* settings)
{
    settings->callback = callback;
    settings->callbackData = callbackData;
    return 1;
}

SORVANTA_API int SORVANTA_CALL OpenStream(EffectSettings*, const struct tWAVEFORMATEX*) { return 1; }

SORVANTA_API int SORVANTA_CALL CloseStream(EffectSettings*) { return 1; }

SORVANTA_API uint32_t SORVANTA_CALL ProcessStream(SampleBlock* block, EffectSettings* settings)
{
    SampleBlock pull{block->count < 4096 ? block->count : 4096, block->left, block->right};
    const uint32_t delivered = settings->callback(settings->callbackData, &pull);
    const char* mode = std::getenv("SORVANTA_TEST_PLUGIN_MODE");
    if (mode != nullptr && std::strcmp(mode, "stall") == 0) {
        if (const char* marker = std::getenv("SORVANTA_TEST_STALL_MARKER")) close(creat(marker, 0600));
        for (;;) pause();
    }
    return delivered + block->count;
}

} // extern "C"
