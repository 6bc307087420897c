/*
 * Checks a ring of doubles in which a push stores factor times the slot's old value plus the new
 * sample, then moves on to the next slot. Current reads the slot the next push will overwrite, so
 * a caller reads first and pushes second to get a delay of the line's length. The tests cover the
 * empty state, wrapping, feedback, copying, refused allocations and the exact bits written,
 * non-finite samples included.
 */
#include "dsp/delay_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace sorvanta {
namespace {

// A line that never had Init and one that was released must behave alike: pushes change nothing
// and reads give 0. Release also clears the factor and the position.
TEST(DelayLine, EmptyLineReadsZeroAndIgnoresPushes)
{
    DelayLine never;
    never.Push(1.0);
    EXPECT_EQ(never.Current(), 0.0);
    EXPECT_TRUE(never.Empty());

    DelayLine released;
    ASSERT_TRUE(released.Init(0.5, 4));
    released.Push(1.0);
    released.Release();
    EXPECT_TRUE(released.Empty());
    EXPECT_EQ(released.Factor(), 0.0);
    EXPECT_EQ(released.Position(), 0u);
    released.Push(2.0);
    EXPECT_EQ(released.Current(), 0.0);
}

TEST(DelayLine, LengthZeroBecomesOneSampleDelay)
{
    DelayLine line;
    ASSERT_TRUE(line.Init(0.0, 0));
    EXPECT_EQ(line.Length(), 1u);
    EXPECT_EQ(line.Current(), 0.0);
    line.Push(0.25);
    EXPECT_EQ(line.Current(), 0.25);
}

// With five slots, steps 0 to 4 read the initial zeros and step 5 reads the 1.0 pushed at step 0.
// Fifteen pushes are three whole turns, so the position ends at 0.
TEST(DelayLine, DelaysByExactlyItsLength)
{
    constexpr std::uint32_t kLength = 5;
    DelayLine line;
    ASSERT_TRUE(line.Init(0.0, kLength));
    for (int n = 0; n < 3 * static_cast<int>(kLength); ++n) {
        const double expected = n < static_cast<int>(kLength) ? 0.0 : n - static_cast<int>(kLength) + 1.0;
        ASSERT_EQ(line.Current(), expected) << "step " << n;
        line.Push(n + 1.0);
    }
    EXPECT_EQ(line.Position(), 0u);
}

TEST(DelayLine, FeedbackKeepsItsShareOfTheOldSlot)
{
    DelayLine line;
    ASSERT_TRUE(line.Init(0.5, 2));
    line.Push(1.0);  // slot 0 = 1
    line.Push(0.0);  // slot 1 = 0
    line.Push(0.25); // slot 0 = 0.5 * 1 + 0.25
    // Fills slot 1 so that the position wraps to slot 0, where 0.75 can be read.
    line.Push(0.0);
    EXPECT_EQ(line.Current(), 0.75);
}

TEST(DelayLine, InitDiscardsOldContents)
{
    DelayLine line;
    ASSERT_TRUE(line.Init(0.0, 3));
    line.Push(1.0);
    line.Push(2.0);
    // The same length is asked for again with the position at 2, so an Init that merely kept a
    // ring of matching size would fail here.
    ASSERT_TRUE(line.Init(0.0, 3));
    EXPECT_EQ(line.Position(), 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(line.Current(), 0.0);
        line.Push(0.0);
    }
}

TEST(DelayLine, CopyIsDeepAndIndependent)
{
    DelayLine original;
    ASSERT_TRUE(original.Init(0.25, 3));
    original.Push(1.0);
    original.Push(2.0);

    DelayLine copy(original);
    EXPECT_EQ(copy.Position(), original.Position());
    EXPECT_EQ(copy.Length(), original.Length());
    EXPECT_EQ(copy.Factor(), original.Factor());
    // Goes into slot 2, the last of three, and so brings the copy back to slot 0.
    copy.Push(7.0);
    EXPECT_EQ(copy.Current(), 1.0); // the copied first slot
    copy.Push(9.0);                 // 0.25 * 1.0 + 9.0
    copy.Push(0.0);
    copy.Push(0.0);
    EXPECT_EQ(copy.Current(), 9.25);

    // The original still holds 0, then 1, 2 from its own pushes.
    EXPECT_EQ(original.Current(), 0.0);
    // Fills the original's slot 2 and wraps to its own slot 0, which still holds 1.0 although the
    // copy has overwritten its slot 0 with 9.25.
    original.Push(3.0);
    EXPECT_EQ(original.Current(), 1.0);

    DelayLine assigned;
    ASSERT_TRUE(assigned.Init(0.0, 10));
    // Assigning an empty line over one with ten slots must leave it empty, not keep the old ring.
    assigned = DelayLine();
    EXPECT_TRUE(assigned.Empty());
}

TEST(DelayLine, RefusesSlotCountsBeyondTheAddressSpace)
{
    if (sizeof(void*) != 4) GTEST_SKIP() << "every 32-bit slot count fits a 64-bit address space";
    // All 32 bits set: the byte count would wrap. Just over 2 GiB: it fits
    // the address space, but the compiler's array new throws beyond
    // PTRDIFF_MAX bytes even in its non-throwing form.
    for (const std::uint32_t length : {0xFFFFFFFFu, 0x10000001u}) {
        DelayLine line;
        ASSERT_TRUE(line.Init(0.0, 8));
        EXPECT_FALSE(line.Init(0.0, length)) << length;
        // A refused Init leaves the line empty; the eight slots it had before are gone too.
        EXPECT_TRUE(line.Empty());
        EXPECT_EQ(line.Current(), 0.0);
    }
}

// Comparing bits tells 0.0 from -0.0, which compare equal as doubles, and lets a NaN match itself.
std::uint64_t BitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// For finite contents the write is exactly factor × old + sample, product
// first, to the bit: signed zeros, subnormals and values near overflow
// included.
TEST(DelayLine, WritesFiniteValuesAsFactorTimesOldPlusSample)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    const double values[] = {0.0, -0.0, 1.0, -1.0, 0.3, -2.5e-300, kTiny, -kTiny, 1e308, kMax, -kMax};
    for (const double factor : {0.0, -0.0, 0.5, -1.0}) {
        for (const double old : values) {
            for (const double sample : values) {
                DelayLine line;
                // With a single slot, each push lands on the value before it and can be read back
                // at once.
                ASSERT_TRUE(line.Init(factor, 1));
                line.Push(old);
                // Read back because the first push may not store old itself: with factor 0.0,
                // pushing -0.0 gives 0.0 * 0.0 + -0.0, which is +0.0.
                const double written = line.Current();
                line.Push(sample);
                const double expected = factor * written + sample;
                EXPECT_EQ(BitsOf(line.Current()), BitsOf(expected))
                    << "factor " << factor << ", old " << written << ", sample " << sample;
            }
        }
    }
}

// A pure delay passes a NaN or an infinity on once, L samples later, and
// forgets it: 0 × NaN would keep it in the line for ever.
TEST(DelayLine, NonFiniteSampleLeavesAPureDelayAfterOnePass)
{
    constexpr std::uint32_t kLength = 4;
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        DelayLine line;
        ASSERT_TRUE(line.Init(0.0, kLength));
        line.Push(bad);
        // The bad value is in slot 0, so it is read at step 4. From step 5 on, each read must give
        // the step number pushed four steps earlier, through two more passes over slot 0.
        for (std::uint32_t n = 1; n < 4 * kLength; ++n) {
            if (n == kLength) {
                EXPECT_EQ(BitsOf(line.Current()), BitsOf(bad)) << "step " << n;
            } else if (n > kLength) {
                EXPECT_EQ(line.Current(), static_cast<double>(n - kLength)) << bad << " at step " << n;
            }
            line.Push(static_cast<double>(n));
        }
    }
}

} // namespace
} // namespace sorvanta
