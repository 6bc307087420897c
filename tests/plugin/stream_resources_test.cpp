// What a stream allocates, when, and what happens when memory runs out.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "plugin/effect_settings.h"
#include "host/stream/wave_format.h"
#include "tests/plugin/scripted_source.h"

namespace {

// Every allocation made through the global allocator in this program.
std::atomic<long> gAllocations{0};
// Goes up with an allocation and down with a release, so equal values before and after mean that
// nothing stayed behind. The counter above only rises, and so also catches memory that was given
// back at once.
std::atomic<long> gLive{0};

void* CountedAllocate(std::size_t size)
{
    ++gAllocations;
    ++gLive;
    // malloc may return null for a size of 0, and callers take null for a failure, so one byte is
    // asked for instead.
    return std::malloc(size == 0 ? 1 : size);
}

void CountedRelease(void* pointer)
{
    // Deleting null is allowed and must not lower the live count.
    if (pointer == nullptr) return;
    --gLive;
    std::free(pointer);
}

} // namespace

// Replaces the program's global operator new, which is why it stands outside any namespace. The
// tests below call the exports directly and not through Plugin(), so allocations the plug-in makes
// with new are counted here.
void* operator new(std::size_t size)
{
    if (void* p = CountedAllocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// This form reports failure by returning null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocate(size); }
void operator delete(void* p) noexcept { CountedRelease(p); }
void operator delete[](void* p) noexcept { CountedRelease(p); }
// The size isn't needed, but this form has to be replaced too, so that memory from malloc goes
// back to free and is counted.
void operator delete(void* p, std::size_t) noexcept { CountedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedRelease(p); }

namespace sorvanta::testing {
namespace {

TEST(StreamResources, ProcessingAllocatesNothing)
{
    EffectSettings* settings = nullptr;
    ASSERT_EQ(Initialize(nullptr, nullptr, nullptr, &settings), 1);
    const WAVEFORMATEX format = host::WaveFormatFor(2, 44100);
    ASSERT_EQ(OpenStream(settings, &format), 1);
    // Built before the counter is read, like the two blocks below, so the test's own vectors stay
    // out of the measurement.
    ScriptedSource source(std::vector<double>(30000, 0.25), std::vector<double>(30000, -0.125));
    SetStreamCallBack(&ScriptedSource::Callback, &source, settings);
    HostBlock stereo(10000);
    HostBlock mono(3000, false);

    const long before = gAllocations.load();
    // 10000 samples need several pulls, so splitting a request is covered as well as the plain
    // case.
    EXPECT_EQ(ProcessStream(&stereo.block, settings), 10000u);
    EXPECT_EQ(ProcessStream(&mono.block, settings), 3000u);
    EXPECT_EQ(gAllocations.load() - before, 0) << "ProcessStream allocated";

    CloseStream(settings);
    Free(settings);
}

TEST(StreamResources, FreeWithAnOpenStreamReleasesEverything)
{
    // Read before the record exists, because the record itself must be gone again at the end.
    const long before = gLive.load();
    EffectSettings* settings = nullptr;
    ASSERT_EQ(Initialize(nullptr, nullptr, nullptr, &settings), 1);
    const WAVEFORMATEX format = host::WaveFormatFor(2, 48000);
    ASSERT_EQ(OpenStream(settings, &format), 1);
    // Shows that the counter sees the plug-in's memory; otherwise the equality below would prove
    // nothing.
    EXPECT_GT(gLive.load(), before);
    // CloseStream is left out on purpose of the test: Free alone has to release the stream with
    // the record.
    Free(settings);
    EXPECT_EQ(gLive.load(), before);
}

TEST(StreamResources, ADelayTooLongToAllocateLeavesTheStreamClosedAndTheRecordUsable)
{
    if (sizeof(void*) != 4) GTEST_SKIP() << "on a 64-bit address space the slot count can be allocated";
    EffectSettings* settings = nullptr;
    ASSERT_EQ(Initialize(nullptr, nullptr, nullptr, &settings), 1);
    ScriptedSource source(std::vector<double>(100, 0.5), std::vector<double>(100, 0.5));
    // Set once, before the failing open, and not repeated: the later successful stream still uses
    // it.
    SetStreamCallBack(&ScriptedSource::Callback, &source, settings);

    // 48000 Hz × 2147483647 ms is about four billion slots: 32 GB, more than
    // a 32-bit process can hold, and a wrapped size would look small.
    settings->Delay = 2147483647;
    const WAVEFORMATEX format = host::WaveFormatFor(2, 48000);
    EXPECT_EQ(OpenStream(settings, &format), 0);
    // The failed open must leave no work block behind, and the call below must then pull nothing.
    EXPECT_FALSE(settings->workBlock);
    HostBlock host(10);
    EXPECT_EQ(ProcessStream(&host.block, settings), 0u);
    EXPECT_TRUE(source.Pulls().empty());

    // The same record opens with a normal delay, so the failure left nothing that blocks a second
    // try.
    settings->Delay = 6;
    EXPECT_EQ(OpenStream(settings, &format), 1);
    EXPECT_EQ(ProcessStream(&host.block, settings), 10u);
    CloseStream(settings);
    Free(settings);
}

} // namespace
} // namespace sorvanta::testing
