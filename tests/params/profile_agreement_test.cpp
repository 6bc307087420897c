// What the profile functions read from a table of key texts, and from files
// that the other build wrote. The same expectations hold for the platform's
// own functions (the Windows build, under Wine) and for the native build's
// stand-ins, which is what makes a preset file portable between them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/preset_stores.h"
#include "tests/params/all_types.h"

namespace sorvanta::testing {
namespace {

constexpr std::int32_t kDefault = -77;
constexpr const char* kDefaultText = "<default>";

// The fixtures are copied beside the test program.
std::string Fixture(const char* name)
{
    return (std::filesystem::path(platform::ExecutableDirectory()) / "params-fixtures" / name).string();
}

std::string TextOf(const std::string& file, const char* section, const char* key, const char* defaultText = kDefaultText)
{
    char buffer[1024];
    const std::size_t length = platform::ReadProfileString(file.c_str(), section, key, defaultText, buffer, sizeof buffer);
    EXPECT_EQ(length, std::strlen(buffer)) << key;
    return buffer;
}

std::int32_t IntegerOf(const std::string& file, const char* section, const char* key)
{
    return static_cast<std::int32_t>(platform::ReadProfileInt(file.c_str(), section, key, kDefault));
}

TEST(ProfileAgreement, KeyTexts)
{
    const std::string file = Fixture("key_texts.ini");
    const struct {
        const char* key;
        std::int32_t integer;
        const char* text;
    } cases[] = {
        // signs and white space
        {"plain", 12, "12"},
        {"negative", -12, "-12"},
        {"leading_space", 12, "12"},
        {"plus", 12, "+12"},
        {"space_after_sign", 0, "- 5"},
        {"two_signs", 0, "--5"},
        {"mixed_signs", 0, "+-5"},
        {"tab", 7, "7"},
        {"control_chars", 5, "\x01\x02" "5"},
        // overflow: kept modulo 2^32, of the first 29 characters
        {"max_unsigned", -1, "4294967295"},
        {"wraps_to_zero", 0, "4294967296"},
        {"wraps", 1215752191, "99999999999"},
        {"below_min", 2147483647, "-2147483649"},
        {"far_below", -1, "-4294967297"},
        {"past_29_chars", 1849262357, "12345678901234567890123456789012"},
        // hexadecimal-looking and other prefixes
        {"hex", 26, "0x1A"},
        {"hex_upper_x", 0, "0X1a"},
        {"hex_then_junk", 1, "0x1g"},
        {"hex_no_digits", 0, "0xG"},
        {"negative_hex", -16, "-0x10"},
        {"hex_max", -1, "0xffffffff"},
        {"hex_wraps", 0, "0x100000000"},
        {"binary", 5, "0b101"},
        {"octal", 15, "0o17"},
        {"leading_zero", 12, "012"},
        {"eight", 8, "08"},
        {"exponent", 1, "1e3"},
        {"trailing_letters", 12, "12abc"},
        {"letters", 0, "abc"},
        // quotes: one matching pair goes
        {"double_quoted", 12, "12"},
        {"single_quoted", 12, "12"},
        {"quoted_negative", -3, "-3"},
        {"open_quote", 0, "\"12"},
        {"close_quote", 12, "12\""},
        {"empty_quotes", kDefault, ""},
        {"quoted_spaces", 0, " spaced "},
        {"mismatched_quotes", 0, "'5\""},
        {"empty", kDefault, ""},
        // comments are ordinary lines
        {"inline_semicolon", 12, "12 ; note"},
        {";commented", 5, "5"},
        {"commented", kDefault, kDefaultText},
        {"#hashed", 6, "6"},
        // names
        {"spaced key", 0, "spaced value"},
        {"upper_key", 7, "7"},
        {"twice", 1, "1"},
        {"no_equals", kDefault, kDefaultText},
        {"later", kDefault, kDefaultText},  // in a second section of the same name
        {"missing", kDefault, kDefaultText},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IntegerOf(file, "Texts", c.key), c.integer) << c.key;
        EXPECT_EQ(TextOf(file, "Texts", c.key), c.text) << c.key;
    }
    EXPECT_EQ(IntegerOf(file, "padded", "x"), 1);
    EXPECT_EQ(IntegerOf(file, "  Padded ", "x"), 1);
    EXPECT_EQ(IntegerOf(file, "Line ends", "lf"), 5);
    EXPECT_EQ(IntegerOf(file, "Line ends", "cr"), 6);
    EXPECT_EQ(IntegerOf(file, "Line ends", "crlf"), 7);
    EXPECT_EQ(TextOf(file, "Texts", "missing", "  spaces go  "), "  spaces go");
}

TEST(ProfileAgreement, LongLinesAreCutTo1023Characters)
{
    const std::string file = Fixture("key_texts.ini");
    std::string letters;
    for (int i = 0; i < 1023; ++i) letters += static_cast<char>('a' + i % 26);
    EXPECT_EQ(TextOf(file, "Texts", "long"), letters);
    EXPECT_EQ(TextOf(file, "Texts", "long_quoted"), std::string(1023, 'q'));
    char small[3];
    EXPECT_EQ(platform::ReadProfileString(file.c_str(), "Texts", "negative", "", small, sizeof small), 2u);
    EXPECT_STREQ(small, "-1");
}

// What Notepad writes: the mark before the first line does not count; one
// anywhere else is part of its line.
TEST(ProfileAgreement, AUtf8MarkStartingTheFileIsSkipped)
{
    const std::string file = Fixture("utf8_mark.ini");
    EXPECT_EQ(IntegerOf(file, "Marked", "D"), 12);
    EXPECT_EQ(IntegerOf(file, "Late", "D"), kDefault);
}

TEST(ProfileAgreement, StructTexts)
{
    const std::string file = Fixture("key_texts.ini");
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        const char* key;
        std::uint32_t size;
        bool read;
        Bytes bytes;
    } cases[] = {
        {"good", 4, true, {0x00, 0xAB, 0x1F, 0x1F}},
        {"lower", 4, true, {0x00, 0xAB, 0x1F, 0x1F}},
        {"spaced", 4, true, {0x00, 0xAB, 0x1F, 0x1F}},
        {"bad_sum", 4, false, {}},
        {"odd_length", 4, false, {}},
        {"quoted", 4, false, {}},
        {"bad_digit", 4, false, {}},
        {"five_bytes", 4, false, {}},
        {"five_bytes", 5, true, {0x00, 0xAB, 0x1F, 0xFF, 0x10}},
        {"five_bytes", 6, false, {}},
        {"none", 0, true, {}},
        {"missing", 2, false, {}},
    };
    for (const auto& c : cases) {
        Bytes bytes(c.size + 1, 0xEE);
        EXPECT_EQ(platform::ReadProfileStruct(file.c_str(), "Structs", c.key, bytes.data(), c.size), c.read)
            << c.key << " as " << c.size;
        if (c.read) {
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.size), c.bytes) << c.key;
            EXPECT_EQ(bytes[c.size], 0xEE) << c.key << ": wrote past the size";
        }
    }
}

// Both files began as the same hand-written file and took the same writes
// of every type, one through the platform's functions (Wine), one through
// the native build's; the platform rewrote the hand-written lines in its
// own layout. Either build reads either file alike.
class ProfileAgreementFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(ProfileAgreementFiles, WrittenByEitherReadByBoth)
{
    const std::string file = Fixture(GetParam());
    AllTypes read;
    read.Read(StoreArguments{file.c_str(), "PRESET", nullptr, nullptr});
    EXPECT_EQ(read.u, 4294967295u);
    EXPECT_EQ(read.d, 8u);  // rewritten in place under another spelling
    EXPECT_EQ(read.i, -20);
    EXPECT_EQ(read.f, 0.1f);
    EXPECT_EQ(read.g, 0.123457);
    EXPECT_EQ(read.s.view(), "padded \"quoted\"");  // the white space around it is not kept
    EXPECT_EQ(read.Block(), (std::vector<std::uint8_t>{0x00, 0xAB, 0x1F}));
    EXPECT_EQ(IntegerOf(file, "Preset", "DryOut"), 40);
    EXPECT_EQ(IntegerOf(file, "Other", "X"), 5);
    EXPECT_EQ(TextOf(file, "Preset", "; a note"), "1");
}

INSTANTIATE_TEST_SUITE_P(, ProfileAgreementFiles, ::testing::Values("written_by_platform.ini", "written_by_native.ini"));

} // namespace
} // namespace sorvanta::testing
