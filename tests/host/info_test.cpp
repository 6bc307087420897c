// `sorvanta info`, and the ways the host finds its plug-in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sorvanta_identity.h"
#include "tests/host/host_process.h"

namespace sorvanta::test {
namespace {

// What `info` says of the version word, for the release this build makes.
std::string VersionLines()
{
    constexpr std::uint32_t kFileVersion[] = {SORVANTA_FILE_VERSION_NUMBERS};
    char word[16];
    std::snprintf(word, sizeof word, "0x%08X", static_cast<unsigned>(SORVANTA_VERSION_WORD));
    return std::string("version: ") + word + ", the low half of the plug-in's file version x.x." +
           std::to_string(kFileVersion[2]) + "." + std::to_string(kFileVersion[3]) +
           "\n"
           "         (sorvanta " SORVANTA_VERSION " goes with file version " SORVANTA_FILE_VERSION
           ": the same release)\n";
}

struct LocatingCase {
    const char* name;
    std::vector<std::string> arguments;
    EnvironmentChanges environment;
};

void PrintTo(const LocatingCase& c, std::ostream* os) { *os << c.name; }

class LocatesPlugin : public ::testing::TestWithParam<LocatingCase> {};

TEST_P(LocatesPlugin, AndPrintsWhatItReports)
{
    const LocatingCase& c = GetParam();
    const HostResult run = RunHost(c.arguments, c.environment);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("name:    " SORVANTA_DISPLAY_NAME "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("maker:   " SORVANTA_MAKER_NAME "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(VersionLines()), std::string::npos) << run.out;
}

// The first is what a new user gets: no option, no environment, the
// library found beside the executable.
INSTANTIATE_TEST_SUITE_P(
    Info, LocatesPlugin,
    ::testing::Values(LocatingCase{"beside_the_executable", {"info"}, {"SORVANTA_PLUGIN"}},
                      LocatingCase{"from_the_environment", {"info"}, {"SORVANTA_PLUGIN=" SORVANTA_PLUGIN_FILE}},
                      LocatingCase{"option_before_environment",
                                   {"info", "--plugin", SORVANTA_PLUGIN_FILE},
                                   {"SORVANTA_PLUGIN=/nonexistent/libsorvanta.so"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The release the project names, which goes with the version word
// PlugInInfo gives above.
TEST(Version, IsTheProjectsRelease)
{
    const HostResult run = RunHost({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "sorvanta " SORVANTA_VERSION "\n");
}

TEST(Help, GoesToStdoutAndMentionsStereo)
{
    for (const char* option : {"--help", "-h"}) {
        const HostResult run = RunHost({"process", option});
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_EQ(run.err, "") << option;
        EXPECT_EQ(run.out.rfind("Usage:", 0), 0u) << option;
        EXPECT_NE(run.out.find("--stereo"), std::string::npos) << option;
    }
}

} // namespace
} // namespace sorvanta::test
