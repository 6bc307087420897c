// OpenStream, CloseStream and ProcessStream: running the effect as a pull
// stream on a record.
#include <cstdint>

#include "effect_settings.h"
#include "include/sorvanta.h"
#include "module/export_guard.h"
#include "plugin/stream_pull.h"
#include "stream_format.h"

using sorvanta::GuardedExport;

// Host thread, never during ProcessStream on the same record. Allocates the
// delay line and the work block; on failure the stream stays closed, the
// record keeps an empty line and stays usable, and the result is 0.
extern "C" SORVANTA_API int SORVANTA_CALL OpenStream(EffectSettings* settings, const struct tWAVEFORMATEX* format)
{
    return GuardedExport(0, [&] {
        settings->workBlock.reset();
        const sorvanta::StreamFormat stream = sorvanta::ReadStreamFormat(format);
        // Delay is read once: its magnitude fixes the length until the next
        // OpenStream, while its sign is read again for every sample.
        const std::uint32_t length =
            sorvanta::DelayLengthSamples(stream.samplesPerSecond, settings->Delay.load(std::memory_order_relaxed));
        if (!settings->delayLine.Init(0.0, length)) return 0;
        settings->workBlock = sorvanta::WorkBlock::Create(stream.channels == 2);
        return settings->workBlock ? 1 : 0;
    });
}

// Host thread. Frees the work block; the delay line keeps its storage until
// the next OpenStream or Free.
extern "C" SORVANTA_API int SORVANTA_CALL CloseStream(EffectSettings* settings)
{
    return GuardedExport(0, [&] {
        settings->workBlock.reset();
        return 1;
    });
}

// The host's processing thread; calls the callback synchronously on it.
// Allocates nothing and takes no lock.
extern "C" SORVANTA_API uint32_t SORVANTA_CALL ProcessStream(SampleBlock* block, EffectSettings* settings)
{
    return GuardedExport(std::uint32_t{0}, [&]() -> std::uint32_t {
        // Without an open stream or a callback there is nothing to pull from:
        // report no samples instead of calling through a null pointer.
        if (!settings->workBlock || settings->callback == nullptr) return 0;
        const sorvanta::StreamInput input{settings->callback, settings->callbackData, settings->workBlock->block};
        return sorvanta::PullAndProcess(*block, input, settings->Controls(), settings->delayLine);
    });
}
