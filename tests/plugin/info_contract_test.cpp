// PlugInInfo as a host calls it.
#include <cstring>

#include "plugin_under_test.h"

namespace sorvanta::testing {
namespace {

TEST(PlugInInfo, FillsNamesAndVersionAndLeavesTheTailAlone)
{
    PlugInInfoRecord info;
    std::memset(&info, 0xAB, sizeof info);
    info.size = sizeof(PlugInInfoRecord);
    ASSERT_EQ(Plugin().PlugInInfo(&info), 1);
    EXPECT_EQ(info.size, sizeof(PlugInInfoRecord));
    EXPECT_EQ(info.reserved, 0u);
    EXPECT_STREQ(info.name, "Sorvanta");
    EXPECT_STREQ(info.maker, "Quorlith");
    EXPECT_EQ(info.version, 0x00030000u);
    EXPECT_EQ(info.unused, 0xABABABABu);
}

TEST(PlugInInfo, RefusesAWrongSizeWithoutWriting)
{
    for (const std::uint32_t size : {0u, static_cast<std::uint32_t>(sizeof(PlugInInfoRecord) + 4), 24u + 4u}) {
        PlugInInfoRecord info;
        std::memset(&info, 0xAB, sizeof info);
        info.size = size;
        PlugInInfoRecord before;
        std::memcpy(&before, &info, sizeof info);
        EXPECT_EQ(Plugin().PlugInInfo(&info), 0) << "size " << size;
        EXPECT_EQ(std::memcmp(&before, &info, sizeof info), 0) << "size " << size;
    }
}

} // namespace
} // namespace sorvanta::testing
