// The profile store through the reader and writer, over real INI files:
// the texts written, what a missing key gives, long texts, block sizes.
#include <gtest/gtest.h>

#include "tests/params/all_types.h"
#include "tests/support/scratch_space.h"

namespace sorvanta::testing {
namespace {

// Sends the variables through INI files in a scratch directory and compares whole file texts or
// the values read back. Tests of writing start from AllTypes and look at the file; tests of
// reading first lay down a file by hand with WriteFile. The fixture's store borrows the characters
// of its file member, so file has to be declared before store and stay unchanged while store is in
// use.
class ProfileStore : public ::testing::Test {
protected:
    ScratchDirectory directory;
    std::string file = directory.File("preset.ini");
    StoreArguments store{file.c_str(), "Preset", nullptr, nullptr};
};

TEST_F(ProfileStore, EverySevenTypesAsTextAndBack)
{
    AllTypes written;
    AllTypes::FillSample(written);
    ASSERT_EQ(written.Write(store), 1);
    // Keys follow the order of kNames, and 4294967295 appears as -1. The last byte of the block's
    // text is a checksum, the low byte of the sum: 00 + AB + 1F = CA.
    EXPECT_EQ(ReadFile(file),
              "[Preset]\r\nU=-1\r\nD=7\r\nI=-20\r\nF=0.1\r\nG=0.123457\r\nS=hello, world\r\n"
              "SIZE_LSS_B=3\r\nDATA_LSS_B=00AB1FCA\r\n");

    AllTypes read;
    read.Read(store);
    read.ExpectSample(0.123457);
}

TEST_F(ProfileStore, MissingKeys)
{
    WriteFile(file, "[Preset]\r\nOther=1\r\n");
    AllTypes read;
    read.u = 100;
    read.i = -6;
    read.f = 0.1234567f;
    read.g = 0.1234567;
    read.SetString("emptied");
    read.Read(store);
    EXPECT_EQ(read.u, 100u);  // integers keep the caller's default
    EXPECT_EQ(read.i, -6);
    EXPECT_EQ(read.f, 0.123457f);  // floating-point defaults pass through "%g"
    EXPECT_EQ(read.g, 0.123457);
    // A missing string key gives an empty text instead of the caller's "emptied"; the node and
    // registry stores leave the string as it was.
    EXPECT_EQ(read.s.view(), "");
    EXPECT_EQ(read.b.size, 0u);  // a new buffer of no bytes
    EXPECT_NE(read.b.data, nullptr);
}

TEST_F(ProfileStore, ALongStringIsWrittenWholeAndReadBackUpTo1023Characters)
{
    std::string text;
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
    AllTypes written;
    written.SetString(text);
    ASSERT_EQ(written.Write(store), 1);
    EXPECT_NE(ReadFile(file).find("S=" + text + "\r\n"), std::string::npos);

    AllTypes read;
    read.Read(store);
    EXPECT_EQ(read.s.view(), text.substr(0, 1023));
}

TEST_F(ProfileStore, BlockBytesTheFileDoesNotHoldAreZero)
{
    // The size key alone decides how long the block is, and bytes that fail to read leave it
    // zeroed. 01 + 02 + 03 is 06, so a final 07 is refused; without a checksum, 010203 counts as
    // two bytes and the checksum 03. In the last case 0A + 0B + 0C = 21, which matches.
    const struct {
        const char* data;  // the DATA_LSS_B line, or none
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {nullptr, {0, 0, 0}},
        {"DATA_LSS_B=0102030410\r\n", {0, 0, 0}},  // four bytes stored, three wanted
        {"DATA_LSS_B=01020307\r\n", {0, 0, 0}},    // wrong checksum
        {"DATA_LSS_B=010203\r\n", {0, 0, 0}},      // no checksum
        {"DATA_LSS_B=0a0B0c21\r\n", {10, 11, 12}}, // either letter case
    };
    int n = 0;
    for (const auto& c : cases) {
        // A file for each case: the platform may cache a file it read
        // within the time stamp's resolution.
        const std::string caseFile = directory.File("case" + std::to_string(n++) + ".ini");
        WriteFile(caseFile, std::string("[Preset]\r\nSIZE_LSS_B=3\r\n") + (c.data ? c.data : ""));
        AllTypes read;
        read.Read(StoreArguments{caseFile.c_str(), "Preset", nullptr, nullptr});
        EXPECT_EQ(read.Block(), c.bytes) << (c.data ? c.data : "no data");
    }
}

TEST_F(ProfileStore, ABlockSizeThatCannotBeAllocatedFailsThatEntryAlone)
{
    WriteFile(file, "[Preset]\r\nSIZE_LSS_B=-1\r\nDATA_LSS_B=00\r\nD=9\r\n");
    AllTypes read;
    read.Read(store);
    EXPECT_EQ(read.b.size, 0u);
    // Null tells a failed allocation from a block whose keys are missing, which gets a buffer of
    // no bytes.
    EXPECT_EQ(read.b.data, nullptr);
    EXPECT_EQ(read.d, 9u);
}

TEST_F(ProfileStore, SectionsAndKeysMatchWithoutRegardToCase)
{
    WriteFile(file, "[other]\r\nD=1\r\n[PRESET]\r\nd = 12\r\n");
    AllTypes read;
    read.Read(store);
    EXPECT_EQ(read.d, 12u);

    read.d = 13;
    ASSERT_EQ(read.Write(store), 1);
    const std::string text = ReadFile(file);
    // The existing line is rewritten in place: it keeps the file's spelling "d" but loses the
    // spaces around the equals sign. A second [Preset] section would leave two that match the same
    // name.
    EXPECT_NE(text.find("[PRESET]\r\nd=13\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Preset]"), std::string::npos) << text;
}

TEST_F(ProfileStore, AFileWithAUtf8MarkIsReadAndKeepsTheMark)
{
    WriteFile(file, "\xEF\xBB\xBF[Preset]\r\nD=12\r\n");
    AllTypes read;
    read.Read(store);
    EXPECT_EQ(read.d, 12u);

    AllTypes written;
    AllTypes::FillSample(written);
    ASSERT_EQ(written.Write(store), 1);
    // D stays first because its line was already there; the keys that were absent follow it in the
    // order of kNames.
    EXPECT_EQ(ReadFile(file),
              "\xEF\xBB\xBF[Preset]\r\nD=7\r\nU=-1\r\nI=-20\r\nF=0.1\r\nG=0.123457\r\nS=hello, world\r\n"
              "SIZE_LSS_B=3\r\nDATA_LSS_B=00AB1FCA\r\n");
    AllTypes readBack;
    readBack.Read(store);
    readBack.ExpectSample(0.123457);
}

TEST_F(ProfileStore, WithNoStoreNothingIsWritten)
{
    AllTypes written;
    // Having no store counts as success: 1 comes back although nothing was stored, and 0 is kept
    // for a write that failed.
    EXPECT_EQ(written.Write(StoreArguments{}), 1);
    written.u = 5;
    written.Read(StoreArguments{});
    EXPECT_EQ(written.u, 5u);
}

} // namespace
} // namespace sorvanta::testing
