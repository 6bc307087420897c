// The runtime's text functions as the tree uses them. The same table runs
// against the runtime DLL on the Windows build and against the stand-ins
// natively, so the two agree.
#include "nodes/text_conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "nodes/hex_text.h"

namespace sorvanta {
namespace {

// Reduces a comparison result to -1, 0 or 1, so the table does not depend on how large a non-zero
// result is.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

TEST(TextConversions, NamesCompareWithAsciiLettersFoldedToLowerCase)
{
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    // '_' is 0x5F and '[' is 0x5B, both between 'Z' (0x5A) and 'a' (0x61). Folding to upper case
    // would turn the sign of these two cases around.
    const Case cases[] = {
        {"DryOut", "dryout", 0},
        {"Value", "VALUE", 0},
        {"", "", 0},
        {"abc", "ABD", -1},
        {"b", "A", 1},
        {"Delay", "Delays", -1},
        {"a", "", 1},
        // Folding to lower case puts these below the letters, not above.
        {"_", "a", -1},
        {"[", "A", -1},
        // Only ASCII letters fold.
        {"\xC4", "\xE4", -1},
        {"1", "!", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareNoCase(c.left, c.right)), c.sign) << '"' << c.left << "\" vs \"" << c.right << '"';
    }
}

TEST(TextConversions, DecimalTexts)
{
    EXPECT_STREQ(DecimalText(0).chars, "0");
    EXPECT_STREQ(DecimalText(42).chars, "42");
    EXPECT_STREQ(DecimalText(-1).chars, "-1");
    EXPECT_STREQ(DecimalText(std::numeric_limits<std::int32_t>::max()).chars, "2147483647");
    // The minimum has no positive counterpart in 32 bits, so a conversion that simply negates
    // first would fail here.
    EXPECT_STREQ(DecimalText(std::numeric_limits<std::int32_t>::min()).chars, "-2147483648");
}

TEST(TextConversions, GeneralTextsHaveSixSignificantDigits)
{
#if defined(_WIN32)
    // The runtime DLL writes at least three exponent digits and other C libraries at least two.
    // The extra 0 turns "08" into "e+008" and "20" into "e+020".
    const std::string exponentPlus = "e+0";
    const std::string exponentMinus = "e-0";
#else
    const std::string exponentPlus = "e+";
    const std::string exponentMinus = "e-";
#endif
    EXPECT_STREQ(GeneralText(0.1).chars, "0.1");
    EXPECT_STREQ(GeneralText(100.0).chars, "100");
    EXPECT_STREQ(GeneralText(-0.0).chars, "-0");
    // The smallest power of ten still written without an exponent; 0.00001 below switches to
    // exponent form.
    EXPECT_STREQ(GeneralText(0.0001).chars, "0.0001");
    EXPECT_STREQ(GeneralText(123456.7).chars, "123457") << "rounded, not truncated";
    EXPECT_EQ(GeneralText(123456789.0).chars, "1.23457" + exponentPlus + "08");
    EXPECT_EQ(GeneralText(0.00001).chars, "1" + exponentMinus + "05");
    EXPECT_EQ(GeneralText(1e20).chars, "1" + exponentPlus + "20");
}

TEST(TextConversions, DoublesAreReadOnlyInDecimal)
{
    EXPECT_EQ(ParseDouble("  .5"), 0.5);
    EXPECT_EQ(ParseDouble("-1.25E2"), -125.0);
    EXPECT_EQ(ParseDouble("1e-2x"), 0.01);
    EXPECT_EQ(ParseDouble("."), 0.0);
    EXPECT_EQ(ParseDouble("nan"), 0.0);
    EXPECT_EQ(ParseDouble("infinity"), 0.0);
    EXPECT_EQ(ParseDouble("0x1p3"), 0.0);
    // Reading stops at the 'x', after "-0", so the result is a negative zero and not merely zero.
    EXPECT_TRUE(std::signbit(ParseDouble("-0x1p3")));
    EXPECT_EQ(ParseInt("  -12.5"), -12);
}

TEST(HexText, DigitsAndStrayCharactersGiveNibbles)
{
    // Letters and strays give (code - 55) mod 16: 'a' is 97 and gives 42, so 10; a space is 32 and
    // gives -23, so 9. Digits need a rule of their own, since '9' would give 2.
    const std::pair<char, int> cases[] = {
        {'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15},
        {'G', 0}, {'g', 0}, {' ', 9}, {'\xFF', 8}, {'\x80', 9},
    };
    for (const auto& [c, nibble] : cases) {
        EXPECT_EQ(NibbleOf(c), nibble) << "character code " << static_cast<int>(static_cast<unsigned char>(c));
    }
}

} // namespace
} // namespace sorvanta
