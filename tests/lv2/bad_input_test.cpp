// What a host that gets something wrong meets, as a table: refused sample
// rates, missing buffers, controls that are not numbers or lie outside
// their ranges, shared buffers and empty blocks. None may crash, allocate
// in run() or write outside the buffers; each has the result stated here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "tests/lv2/allocation_hook.h"
#include "tests/lv2/bundle_under_test.h"
#include "tests/support/noise.h"

namespace sorvanta::testing {
namespace {

using lv2::PortIndex;

// Half of BundleInstance::kMaxFrames, 4096 of 8192, so the upper half of each buffer is left to
// show a write past the end of the block.
constexpr std::uint32_t kFrames = 4096;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kUntouched = 7.0f; // what outputs hold before a run that must not write them

// Compares bytes, not values: 0.0 and -0.0 differ here, and a NaN equals another with the same
// bits. The sizes are checked first, so memcmp stays inside both vectors.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

void FillInputs(BundleInstance& instance)
{
    // Noise is drawn as left, right pairs. The bit comparisons below need the same arguments to
    // give the same noise for each instance.
    const std::vector<double> noise = Noise(2 * kFrames, 11);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        instance.Audio(lv2::kLeftIn)[i] = static_cast<float>(noise[2 * i]);
        instance.Audio(lv2::kRightIn)[i] = static_cast<float>(noise[2 * i + 1]);
    }
    // The whole buffer is marked, not just the first kFrames, so that a skipped run and a write
    // beyond the block both show.
    std::fill(instance.Audio(lv2::kLeftOut).begin(), instance.Audio(lv2::kLeftOut).end(), kUntouched);
    std::fill(instance.Audio(lv2::kRightOut).begin(), instance.Audio(lv2::kRightOut).end(), kUntouched);
}

struct Outputs {
    std::vector<float> left, right;
};

Outputs OutputsOf(BundleInstance& instance)
{
    return {instance.Audio(lv2::kLeftOut), instance.Audio(lv2::kRightOut)};
}

TEST(Lv2BadInput, SampleRatesOutsideOneHertzTo768KilohertzAreRefused)
{
    struct RateCase {
        double rate;
        bool accepted;
    };
    // The bounds are tested close by: 768000 is accepted and 768000.5 refused, 1 accepted and 0.4
    // refused.
    const RateCase cases[] = {
        {0.0, false},      {-44100.0, false},   {0.4, false},    {std::nan(""), false}, {INFINITY, false},
        {768000.5, false}, {1e12, false},       {1.0, true},     {22050.0, true},       {44100.0, true},
        {768000.0, true},
    };
    for (const RateCase& c : cases) {
        BundleInstance instance(c.rate);
        EXPECT_EQ(instance.Ready(), c.accepted) << c.rate << " Hz";
        // Run() passes the instance pointer straight to lilv, so a refused instance, whose pointer
        // is null, must not reach it.
        if (instance.Ready()) {
            FillInputs(instance);
            instance.Run(kFrames);
            EXPECT_TRUE(std::isfinite(instance.Audio(lv2::kRightOut)[kFrames - 1])) << c.rate << " Hz";
        }
    }
}

// A control value against the value it must act as: the same output, bit
// for bit, from a fresh instance each.
TEST(Lv2BadInput, ControlsAreRoundedAndClampedAndNotANumberIsTheDefault)
{
    struct ControlCase {
        const char* what;
        PortIndex port;
        float given;
        float actsAs;
    };
    // NaN falls back to the default, while an infinity goes to the end of the range on its side:
    // Delay gives 6 for NaN and -250 for -infinity. The case -6.5 to -7 settles how halves round,
    // since rounding halves to even, or adding 0.5 and taking the floor, would give -6.
    const ControlCase cases[] = {
        {"NaN DryOut: the default", lv2::kDryOutPort, kNaN, 100},
        {"NaN ExVol: the default", lv2::kExVolPort, kNaN, 80},
        {"NaN Delay: the default", lv2::kDelayPort, -kNaN, 6},
        {"infinite DryOut: the top", lv2::kDryOutPort, kInfinity, 100},
        {"DryOut above the range", lv2::kDryOutPort, 1e30f, 100},
        {"ExVol below the range", lv2::kExVolPort, -5, 0},
        {"ExVol -infinity", lv2::kExVolPort, -kInfinity, 0},
        {"Delay -infinity: the far left", lv2::kDelayPort, -kInfinity, -250},
        {"Delay above the range", lv2::kDelayPort, 251, 250},
        {"a half rounds away from zero", lv2::kExVolPort, 33.5f, 34},
        {"a negative half too", lv2::kDelayPort, -6.5f, -7},
        {"below a half rounds down", lv2::kDelayPort, 6.49f, 6},
        {"a tiny Delay is 0", lv2::kDelayPort, 0.3f, 0},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both instances start with the default controls and the same input, so the one port set
        // below is their sole difference.
        BundleInstance given(48000);
        BundleInstance actsAs(48000);
        ASSERT_TRUE(given.Ready() && actsAs.Ready());
        FillInputs(given);
        FillInputs(actsAs);
        given.Control(c.port) = c.given;
        actsAs.Control(c.port) = c.actsAs;
        ForbiddenCalls seen;
        {
            // Armed around the run alone: creating an instance allocates its buffers. The counts
            // are copied out before the watch goes out of scope.
            const ForbiddenCallWatch watch;
            given.Run(kFrames);
            seen = watch.Seen();
        }
        actsAs.Run(kFrames);
        EXPECT_EQ(seen.allocations, 0u);
        EXPECT_TRUE(SameBits(given.Audio(lv2::kLeftOut), actsAs.Audio(lv2::kLeftOut)));
        EXPECT_TRUE(SameBits(given.Audio(lv2::kRightOut), actsAs.Audio(lv2::kRightOut)));
    }
}

// How a host may wire the buffers, against an instance wired plainly.
TEST(Lv2BadInput, BuffersMissingSharedOrEmptyHaveTheirStatedResult)
{
    struct WiringCase {
        const char* what;
        // Wires and runs the instance while the watch is armed, so a case must not use the heap
        // itself.
        std::function<void(BundleInstance&)> runIt;
        bool writesOutputs; // false: the outputs keep kUntouched
    };
    const WiringCase cases[] = {
        {"nothing connected", [](BundleInstance& b) {
             for (std::uint32_t port = 0; port < lv2::kPortCount; ++port) b.Connect(port, nullptr);
             b.Run(kFrames);
         }, false},
        {"no left input", [](BundleInstance& b) {
             // One missing audio buffer keeps the whole run from writing: the right output stays
             // untouched too, though its own buffers are connected.
             b.Connect(lv2::kLeftIn, nullptr);
             b.Run(kFrames);
         }, false},
        {"no right output", [](BundleInstance& b) {
             b.Connect(lv2::kRightOut, nullptr);
             b.Run(kFrames);
         }, false},
        {"no controls: their defaults", [](BundleInstance& b) {
             // The instance's controls already hold the defaults, so the result has to match the
             // plain instance's.
             for (const lv2::ControlPortSpec& port : lv2::kControlPorts) b.Connect(port.index, nullptr);
             b.Run(kFrames);
         }, true},
        {"a port index beyond the ports is ignored", [](BundleInstance& b) {
             b.Connect(lv2::kPortCount, nullptr);
             b.Connect(0xFFFFFFFFu, nullptr);
             b.Run(kFrames);
         }, true},
        {"in place, each output on its input", [](BundleInstance& b) {
             // The input is copied over first, because the run now reads it from the buffer it
             // writes to.
             std::copy_n(b.Audio(lv2::kLeftIn).begin(), kFrames, b.Audio(lv2::kLeftOut).begin());
             std::copy_n(b.Audio(lv2::kRightIn).begin(), kFrames, b.Audio(lv2::kRightOut).begin());
             b.Connect(lv2::kLeftIn, b.Audio(lv2::kLeftOut).data());
             b.Connect(lv2::kRightIn, b.Audio(lv2::kRightOut).data());
             b.Run(kFrames);
         }, true},
        {"in place, crossed: each output on the other input", [](BundleInstance& b) {
             // Writing the left output here overwrites the right input. A run that wrote a whole
             // left block before reading the right input would mix its own output, so both inputs
             // of a frame must be read before either output is written.
             std::copy_n(b.Audio(lv2::kLeftIn).begin(), kFrames, b.Audio(lv2::kRightOut).begin());
             std::copy_n(b.Audio(lv2::kRightIn).begin(), kFrames, b.Audio(lv2::kLeftOut).begin());
             b.Connect(lv2::kLeftIn, b.Audio(lv2::kRightOut).data());
             b.Connect(lv2::kRightIn, b.Audio(lv2::kLeftOut).data());
             b.Run(kFrames);
         }, true},
        {"empty blocks before, between and after", [](BundleInstance& b) {
             b.Run(0);
             b.Run(kFrames / 2);
             b.Run(0);
             // Moves the audio ports on by 2048 frames for the second half. The delayed sound has
             // to carry over from the first run, or the result would differ from one run of 4096.
             for (const lv2::PortIndex port : {lv2::kLeftIn, lv2::kRightIn, lv2::kLeftOut, lv2::kRightOut}) {
                 b.Connect(port, b.Audio(port).data() + kFrames / 2);
             }
             b.Run(kFrames / 2);
             b.Run(0);
         }, true},
    };
    // The reference for each case that writes: same rate, same noise, default controls, one run.
    BundleInstance plain(48000);
    ASSERT_TRUE(plain.Ready());
    FillInputs(plain);
    plain.Run(kFrames);
    const Outputs expected = OutputsOf(plain);
    const std::vector<float> untouched(BundleInstance::kMaxFrames, kUntouched);

    for (const WiringCase& c : cases) {
        SCOPED_TRACE(c.what);
        BundleInstance instance(48000);
        ASSERT_TRUE(instance.Ready());
        FillInputs(instance);
        ForbiddenCalls seen;
        {
            const ForbiddenCallWatch watch;
            c.runIt(instance);
            seen = watch.Seen();
        }
        EXPECT_EQ(seen.allocations, 0u);
        // Copying the outputs allocates, so it waits until the watch is disarmed.
        const Outputs got = OutputsOf(instance);
        // Only the first kFrames may change; the rest of each buffer is
        // outside what the host handed over.
        EXPECT_TRUE(std::equal(got.left.begin() + kFrames, got.left.end(), untouched.begin() + kFrames));
        EXPECT_TRUE(std::equal(got.right.begin() + kFrames, got.right.end(), untouched.begin() + kFrames));
        if (c.writesOutputs) {
            EXPECT_TRUE(SameBits(got.left, expected.left));
            EXPECT_TRUE(SameBits(got.right, expected.right));
        } else {
            EXPECT_TRUE(SameBits(got.left, untouched));
            EXPECT_TRUE(SameBits(got.right, untouched));
        }
    }
}

} // namespace
} // namespace sorvanta::testing
