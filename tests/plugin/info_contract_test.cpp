// PlugInInfo as a host calls it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sorvanta_identity.h"
#include "tests/plugin/plugin_under_test.h"

namespace sorvanta::testing {
namespace {

// The four numbers of the file version this build makes.
constexpr std::uint32_t kFileVersion[] = {SORVANTA_FILE_VERSION_NUMBERS};

TEST(PlugInInfo, FillsNamesAndVersionAndLeavesTheTailAlone)
{
    PlugInInfoRecord info;
    // The pattern shows what the call wrote: reserved has to change to 0, while unused has to keep
    // its 0xAB bytes. The size goes in after the fill, which would overwrite it.
    std::memset(&info, 0xAB, sizeof info);
    info.size = sizeof(PlugInInfoRecord);
    ASSERT_EQ(Plugin().PlugInInfo(&info), 1);
    EXPECT_EQ(info.size, sizeof(PlugInInfoRecord));
    EXPECT_EQ(info.reserved, 0u);
    EXPECT_STREQ(info.name, SORVANTA_DISPLAY_NAME);
    EXPECT_STREQ(info.maker, SORVANTA_MAKER_NAME);
    // The low half of the file version.
    EXPECT_EQ(info.version, kFileVersion[2] << 16 | kFileVersion[3]);
    EXPECT_EQ(info.unused, 0xABABABABu);
}

TEST(PlugInInfo, RefusesAWrongSizeWithoutWriting)
{
    // Zero, four bytes more than the record, and 28 must each be refused with 0.
    for (const std::uint32_t size : {0u, static_cast<std::uint32_t>(sizeof(PlugInInfoRecord) + 4), 24u + 4u}) {
        PlugInInfoRecord info;
        std::memset(&info, 0xAB, sizeof info);
        info.size = size;
        PlugInInfoRecord before;
        // Copying raw bytes keeps any padding equal too, so the memcmp below covers the whole
        // record, its size field included.
        std::memcpy(&before, &info, sizeof info);
        EXPECT_EQ(Plugin().PlugInInfo(&info), 0) << "size " << size;
        EXPECT_EQ(std::memcmp(&before, &info, sizeof info), 0) << "size " << size;
    }
}

#if defined(_WIN32)
// What Explorer and hosts show in the file's properties.
TEST(PlugInInfo, VersionResourceMatchesTheVersionWord)
{
    const std::string path = platform::DefaultPluginPath();
    DWORD ignored = 0;
    // The size is 0 when the file has no version resource, which ends the test before an empty
    // buffer is read.
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << path;
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));

    // VerQueryValueA hands back pointers into data, so the buffer has to outlive fixed and the
    // strings read below.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, kFileVersion[0] << 16 | kFileVersion[1]);
    EXPECT_EQ(fixed->dwFileVersionLS, kFileVersion[2] << 16 | kFileVersion[3]); // the version word

    const auto text = [&](const char* key) {
        char* value = nullptr;
        UINT chars = 0;
        const std::string query = std::string("\\StringFileInfo\\040904b0\\") + key;
        // The pointer is tested before a string is built from it; a key that isn't found gives an
        // empty string.
        return VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars) && value
                   ? std::string(value)
                   : std::string();
    };
    EXPECT_EQ(text("CompanyName"), SORVANTA_MAKER_NAME);
    EXPECT_EQ(text("ProductName"), SORVANTA_DISPLAY_NAME);
}
#endif

} // namespace
} // namespace sorvanta::testing
