// The stream exports as a host drives them: how input is pulled, what the
// default effect does to it, and what happens when the host breaks the
// rules.
#include <cstring>
#include <random>
#include <vector>

#include "tests/plugin/plugin_under_test.h"
#include "tests/plugin/scripted_source.h"
#include "tests/support/noise.h"
#include "tests/support/reference_widener.h"

namespace sorvanta::testing {
namespace {

// Feeds known samples through the pull callback and compares what the exports return with a
// reference mix, exactly and without a tolerance. A stream has to be open and have a callback
// before ProcessStream pulls anything; ScriptedSource then delivers the input and records each
// pull, and HostBlock holds the arrays that are filled. The reference keeps a delay line of its
// own, so a single ReferenceWidener has to see the samples in order, across all requests of a
// stream. The misuse and record tests check what must stay untouched.
constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kDefaultDelaySamples = 264; // 6 ms at 44.1 kHz
// Has to match what a new Effect starts with. If the delay changes, the sample count above changes
// with it: 44100 * 6 / 1000 is 264.6, cut to 264.
const Controls kDefaults{1.0, 0.8, 6};

// One request: how many samples the host asks for, what the source gives for each pull, which pull
// sizes must be seen, and the count returned.
struct ChunkCase {
    std::uint32_t count;
    std::vector<std::uint32_t> deliveries; // scripted, then full pulls
    std::vector<std::uint32_t> expectedPulls;
    std::uint32_t expectedResult;
};

// Lets the test framework describe a failing case by its request instead of by raw bytes.
std::ostream& operator<<(std::ostream& out, const ChunkCase& c)
{
    out << "count " << c.count << ", deliveries";
    for (auto d : c.deliveries) out << ' ' << d;
    return out;
}

class Chunking : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(Chunking, PullsAtMost4096FrontToBackAndStopsAtAShortPull)
{
    const ChunkCase& c = GetParam();
    Effect effect;
    ASSERT_EQ(effect.Open(kRate), 1);
    // Different seeds give the channels different noise.
    ScriptedSource source(Noise(c.count, 1), Noise(c.count, 2));
    source.ScriptDeliveries(c.deliveries);
    Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, effect.get());

    HostBlock host(c.count);
    EXPECT_EQ(Plugin().ProcessStream(&host.block, effect.get()), c.expectedResult);

    const auto& pulls = source.Pulls();
    // Stops on a mismatch, because the loop indexes the expected pulls by the number of real ones.
    ASSERT_EQ(pulls.size(), c.expectedPulls.size());
    for (std::size_t i = 0; i < pulls.size(); ++i) {
        EXPECT_EQ(pulls[i].count, c.expectedPulls[i]) << "pull " << i;
        // Each piece starts 4096 samples after the one before. This holds for a short delivery
        // too, since no pull follows it. The third pull of 10000 starts at 8192.
        EXPECT_EQ(pulls[i].left, host.left.data() + 4096 * i) << "pull " << i;
        EXPECT_EQ(pulls[i].right, host.right.data() + 4096 * i) << "pull " << i;
    }
    // Up to 4096 samples the callback gets the host's own descriptor.
    if (c.count <= 4096) {
        // There is a first pull even for a count of 0, so the index is valid.
        EXPECT_EQ(pulls[0].block, &host.block);
    }
}

// The result is the sum of what was delivered: with 4096 and then 1000 the second pull is short,
// no third follows, and 5096 is returned. One sample missing from the last pull gives 9999. A
// request for 0 still pulls once, with a count of 0.
INSTANTIATE_TEST_SUITE_P(Requests, Chunking,
                         ::testing::Values(ChunkCase{0, {}, {0}, 0},
                                           ChunkCase{1, {}, {1}, 1},
                                           ChunkCase{4096, {}, {4096}, 4096},
                                           ChunkCase{4097, {}, {4096, 1}, 4097},
                                           ChunkCase{8192, {}, {4096, 4096}, 8192},
                                           ChunkCase{10000, {}, {4096, 4096, 1808}, 10000},
                                           ChunkCase{10000, {4096, 1000}, {4096, 4096}, 5096},
                                           ChunkCase{10000, {0}, {4096}, 0},
                                           ChunkCase{10000, {4096, 4096, 1807}, {4096, 4096, 1808}, 9999}));

TEST(Stream, DefaultEffectMatchesTheMixLawToTheBit)
{
    // Odd request sizes put piece boundaries and the ring's wrap-around at
    // many different places.
    const std::vector<std::uint32_t> requests{1000, 4097, 333, 10000, 1, 8192, 264};
    std::uint32_t total = 0;
    for (auto r : requests) total += r;
    // The input covers all requests together, 23887 samples, and is compared by its position in
    // the whole stream.
    const auto left = Noise(total, 3);
    const auto right = Noise(total, 4);

    Effect effect;
    ASSERT_EQ(effect.Open(kRate), 1);
    ScriptedSource source(left, right);
    Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, effect.get());
    // Made outside the loop so that its delay line carries over from one request to the next, as
    // the effect's must.
    ReferenceWidener reference(kDefaultDelaySamples);

    std::uint32_t offset = 0;
    for (const std::uint32_t request : requests) {
        // Fresh arrays for each request, so the delayed samples can only come from the effect's
        // own memory.
        HostBlock host(request);
        ASSERT_EQ(Plugin().ProcessStream(&host.block, effect.get()), request);
        for (std::uint32_t i = 0; i < request; ++i) {
            double l = left[offset + i];
            double r = right[offset + i];
            // Works in place: l and r go in as input and come out as the expected output.
            reference.Mix(l, r, kDefaults);
            ASSERT_EQ(host.left[i], l) << "sample " << offset + i;
            ASSERT_EQ(host.right[i], r) << "sample " << offset + i;
        }
        offset += request;
    }
}

// A host that passes one array as both channels gets what the mix gives
// sample by sample: the callback's right input is what the array holds,
// the delayed channel is written first and the dry one last.
TEST(Stream, OneArrayAsBothChannelsHoldsTheDryChannel)
{
    constexpr std::uint32_t kCount = 10000;
    const auto right = Noise(kCount, 4);
    Effect effect;
    ASSERT_EQ(effect.Open(kRate), 1);
    ScriptedSource source(Noise(kCount, 3), right);
    Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, effect.get());

    std::vector<double> shared(kCount, -99.0);
    // Both channel pointers name the same array, so whatever is written last to a sample stays.
    SampleBlock block{kCount, shared.data(), shared.data()};
    ASSERT_EQ(Plugin().ProcessStream(&block, effect.get()), kCount);
    ReferenceWidener reference(kDefaultDelaySamples);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        double both = right[i];
        // The same variable is passed for both channels, which gives the reference the same
        // overlap as the host's array. The order of the writes inside Mix therefore matters.
        reference.Mix(both, both, kDefaults);
        ASSERT_EQ(shared[i], both) << "sample " << i;
    }
}

// The position of the delayed impulse on the right channel. With the
// defaults the right channel carries 0.2 of the dry impulse at once and 0.8
// of it after the delay.
std::uint32_t MeasuredDelay(std::uint32_t rate)
{
    // Has to be longer than the longest delay measured below, 288 samples, or the echo would fall
    // outside the block.
    constexpr std::uint32_t kLength = 400;
    std::vector<double> impulse(kLength, 0.0);
    impulse[0] = 1.0;
    Effect effect;
    // The checks here are EXPECT and not ASSERT, because a fatal check can't be used in a function
    // that returns a value.
    EXPECT_EQ(effect.Open(rate), 1);
    ScriptedSource source(impulse, impulse);
    Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, effect.get());
    HostBlock host(kLength);
    EXPECT_EQ(Plugin().ProcessStream(&host.block, effect.get()), kLength);
    // Written as a calculation because 1.0 - 0.8 in doubles is not exactly the literal 0.2.
    EXPECT_EQ(host.right[0], 1.0 * 1.0 * (1.0 - 0.8));
    for (std::uint32_t n = 1; n < kLength; ++n) {
        // Everything between the impulse and its echo must be silent, so the first sample that
        // isn't zero marks the delay.
        if (host.right[n] != 0.0) {
            EXPECT_EQ(host.right[n], 0.8);
            return n;
        }
    }
    // No echo was found. None of the cases expects 0, so this fails in the caller.
    return 0;
}

TEST(Stream, DelayLengthIsRateTimesDelayOverAThousandTruncated)
{
    // The product is cut, not rounded: 999 * 6 / 1000 is 5.994 and gives 5, and 44100 Hz gives 264
    // from 264.6.
    const struct {
        std::uint32_t rate;
        std::uint32_t samples;
    } cases[] = {{44100, 264}, {48000, 288}, {999, 5}, {1000, 6}, {8000, 48}, {100, 1 /* 0 raised to 1 */}};
    for (const auto& c : cases) EXPECT_EQ(MeasuredDelay(c.rate), c.samples) << c.rate << " Hz";
}

TEST(Stream, MonoBlocksPassThroughAsDelivered)
{
    const auto input = Noise(5000, 5);
    // The block decides, not the stream's format: without a right array the samples pass unchanged
    // even when the stream was opened with two channels.
    for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
        Effect effect;
        ASSERT_EQ(effect.Open(kRate, channels), 1);
        ScriptedSource source(input, {});
        Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, effect.get());
        HostBlock host(5000, /*stereo=*/false);
        EXPECT_EQ(Plugin().ProcessStream(&host.block, effect.get()), 5000u);
        EXPECT_EQ(host.left, input) << channels << "-channel stream";
        // 5000 samples take more than one pull, and the missing right channel has to stay null in
        // the later ones too.
        for (const Pull& pull : source.Pulls()) EXPECT_EQ(pull.right, nullptr);
    }
}

// The echo of the impulse is due at sample 264 of the stream. The first 100 samples are taken
// before reopening, so an uncleared line would sound at index 164 of the second block.
TEST(Stream, ReopeningClearsTheDelayLine)
{
    std::vector<double> impulseThenSilence(600, 0.0);
    impulseThenSilence[0] = 1.0;
    Effect effect;
    ASSERT_EQ(effect.Open(kRate), 1);
    ScriptedSource source(impulseThenSilence, impulseThenSilence);
    Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, effect.get());
    HostBlock first(100);
    ASSERT_EQ(Plugin().ProcessStream(&first.block, effect.get()), 100u);

    // Opened again without closing and without setting the callback again; the second block still
    // gets its 500 samples.
    ASSERT_EQ(effect.Open(kRate), 1);
    HostBlock second(500);
    ASSERT_EQ(Plugin().ProcessStream(&second.block, effect.get()), 500u);
    // Only the right channel is checked, since that is the one carrying the delayed signal.
    for (double s : second.right) ASSERT_EQ(s, 0.0);
}

// Hosts that break the rules get a defined answer, not a crash.
TEST(StreamMisuse, ProcessingWithoutAnOpenStreamOrACallbackPullsNothing)
{
    // One source and one block serve all three cases, so the checks at the end cover them
    // together.
    ScriptedSource source(Noise(64, 6), Noise(64, 7));
    HostBlock host(64);
    {
        Effect neverOpened;
        Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, neverOpened.get());
        EXPECT_EQ(Plugin().ProcessStream(&host.block, neverOpened.get()), 0u);
    }
    {
        Effect noCallback;
        ASSERT_EQ(noCallback.Open(kRate), 1);
        EXPECT_EQ(Plugin().ProcessStream(&host.block, noCallback.get()), 0u);
    }
    {
        Effect closed;
        ASSERT_EQ(closed.Open(kRate), 1);
        Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, closed.get());
        EXPECT_EQ(Plugin().CloseStream(closed.get()), 1);
        // Closing a stream that is already closed also reports 1.
        EXPECT_EQ(Plugin().CloseStream(closed.get()), 1);
        EXPECT_EQ(Plugin().ProcessStream(&host.block, closed.get()), 0u);
    }
    EXPECT_TRUE(source.Pulls().empty());
    // -99.0 is what the block was filled with, so the array must not have been written at all.
    for (double s : host.left) EXPECT_EQ(s, -99.0);
}

TEST(StreamMisuse, ACallbackClaimingMoreThanAskedIsTakenAtTheAskedCount)
{
    constexpr double kGuard = 12345.0;
    // 100 fits in one piece and 4097 needs two, so the limit is tested for a whole request and for
    // a last piece of one sample.
    for (const std::uint32_t count : {100u, 4097u}) {
        Effect effect;
        ASSERT_EQ(effect.Open(kRate), 1);
        ScriptedSource source(Noise(count + 8, 8), Noise(count + 8, 9));
        // Claims 1073741824 samples on each of the two pulls. Taken at its word, the effect would
        // go far beyond the arrays.
        source.ScriptDeliveries({1u << 30, 1u << 30});
        Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, effect.get());

        // The host's arrays are followed by guard samples that nothing may touch.
        HostBlock host(count + 8, true, kGuard);
        // The arrays are eight samples longer than the block admits; those eight are the guard.
        host.block.count = count;
        EXPECT_EQ(Plugin().ProcessStream(&host.block, effect.get()), count);
        for (std::uint32_t i = count; i < count + 8; ++i) {
            EXPECT_EQ(host.left[i], kGuard);
            EXPECT_EQ(host.right[i], kGuard);
        }
    }
}

TEST(Records, CopyCarriesTheParametersButNoStream)
{
    const auto left = Noise(2000, 10);
    const auto right = Noise(2000, 11);
    Effect original;
    ASSERT_EQ(original.Open(kRate), 1);
    ScriptedSource source(left, right);
    Plugin().SetStreamCallBack(&ScriptedSource::Callback, &source, original.get());
    // Fills the original's delay line with noise, so a copy that shared or inherited it would
    // sound different from the fresh reference.
    HostBlock warmUp(1000);
    ASSERT_EQ(Plugin().ProcessStream(&warmUp.block, original.get()), 1000u);

    EffectSettings* copy = nullptr;
    ASSERT_EQ(Plugin().CopySettings(&copy, original.get()), 1);
    ASSERT_NE(copy, nullptr);

    // No callback came along: even with a stream open it pulls nothing.
    const WAVEFORMATEX format = host::WaveFormatFor(2, kRate);
    // The copy's stream is opened here explicitly, so the zero below is due to the missing
    // callback and not to a closed stream.
    ASSERT_EQ(Plugin().OpenStream(copy, &format), 1);
    HostBlock untouched(10);
    EXPECT_EQ(Plugin().ProcessStream(&untouched.block, copy), 0u);

    // With its own callback the copy sounds like a fresh default effect:
    // same parameters, empty line.
    ScriptedSource copySource(left, right);
    Plugin().SetStreamCallBack(&ScriptedSource::Callback, &copySource, copy);
    HostBlock copied(1000);
    ASSERT_EQ(Plugin().ProcessStream(&copied.block, copy), 1000u);
    ReferenceWidener reference(kDefaultDelaySamples);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        double l = left[i];
        double r = right[i];
        reference.Mix(l, r, kDefaults);
        ASSERT_EQ(copied.left[i], l);
        ASSERT_EQ(copied.right[i], r);
    }
    Plugin().CloseStream(copy);
    // The test owns the copy and frees it while the original is still streaming.
    Plugin().Free(copy);

    // The source goes on where it was.
    HostBlock rest(1000);
    EXPECT_EQ(Plugin().ProcessStream(&rest.block, original.get()), 1000u);
    // One pull for the warm-up and one for the rest: 2000 samples in all, none of them taken by
    // the copy.
    EXPECT_EQ(source.Pulls().size(), 2u);
}

TEST(Records, FreeAcceptsNull)
{
    // There is nothing to compare; the test passes if the call returns.
    Plugin().Free(nullptr);
}

} // namespace
} // namespace sorvanta::testing
