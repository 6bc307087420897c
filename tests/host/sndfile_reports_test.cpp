// libsndfile's messages and log lines as the user is told them.
#include <gtest/gtest.h>

#include <string>

#include "host/files/sndfile_reports.h"

namespace sorvanta::host {
namespace {

TEST(SndfileReports, MessagesLoseTheirPrefixesAndSayWhatIsWrong)
{
    const struct {
        const char* theirs;
        const char* ours;
    } cases[] = {
        {"Error : bad flac header.", "bad flac header"},
        {"System error : No space left on device.", "No space left on device"},
        {"Error in WAV file. No 'data' chunk marker.", "malformed WAV file: no 'data' chunk marker"},
        {"Error in AIFF file, no sound data.", "Error in AIFF file, no sound data"},
        {"flac decoder lost sync.", "damaged or cut-short FLAC data (the decoder lost its place)"},
        {"Channel count is zero.\nmore detail", "Channel count is zero"},
        {"", "unknown error"},
        {nullptr, "unknown error"},
    };
    for (const auto& c : cases) EXPECT_EQ(SndfileMessage(c.theirs), c.ours) << (c.theirs ? c.theirs : "null");
}

TEST(SndfileReports, UnusableSampleRatesAreNamed)
{
    EXPECT_EQ(UnusableHeader("File : x\n Sample rate :   0\n Frames : 100\n"),
              "the header gives a sample rate of 0 Hz, which is not usable");
    EXPECT_EQ(UnusableHeader("\n Sample rate :   -2147483648\n"),
              "the header gives a sample rate of 2147483648 Hz, which is not usable");
    EXPECT_EQ(UnusableHeader("\n Sample rate :   44100\n"),
              "the header gives no usable sample rate, channel count or length");
}

TEST(SndfileReports, TruncationIsADataChunkClaimingMoreThanIsThere)
{
    EXPECT_TRUE(LogShowsTruncation("RIFF : 436\nWAVE\ndata : 400000 (should be 400)\nEnd\n"));
    EXPECT_TRUE(LogShowsTruncation("FORM : 17720 (should be 9992)\n SSND : 17648 (should be 9920)\n"));
    // The whole-file size alone, a header that claims less, and the
    // placeholder of a writer that could not seek back are not truncation.
    EXPECT_FALSE(LogShowsTruncation("RIFF : 900 (should be 444)\ndata : 400\n"));
    EXPECT_FALSE(LogShowsTruncation("data : 100 (should be 400)\n"));
    EXPECT_FALSE(LogShowsTruncation("data : 4294967295 (should be 400)\n"));

    // AU's data size; W64's and RF64's data sizes beyond the file; RF64's
    // frame count; an Ogg stream without its end.
    EXPECT_TRUE(LogShowsTruncation(".snd\n  Data Offset : 24\n  Data Size   : 176400 (should be 88188)\n"));
    EXPECT_TRUE(LogShowsTruncation("File : x.w64\nLength : 88252\nriff : 176504 (should be 88252)\ndata : 176424\n"));
    EXPECT_TRUE(LogShowsTruncation("Length : 88252\nds64 : 28\n  Data size : 176400\n"));
    EXPECT_TRUE(LogShowsTruncation("*** Calculated frame count 22037 does not match value from 'ds64' chunk of 44100.\n"));
    EXPECT_TRUE(LogShowsTruncation("Ogg : File ended unexpectedly without an End-Of-Stream flag set.\n"));
    EXPECT_FALSE(LogShowsTruncation("File : x.w64\nLength : 176504\nriff : 176504\ndata : 176424\n"));
    EXPECT_FALSE(LogShowsTruncation("Length : 88252\n  Data size : 18446744073709551615\n"));
}

} // namespace
} // namespace sorvanta::host
