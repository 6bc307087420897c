// `sorvanta info`, and the ways the host finds its plug-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_process.h"

namespace sorvanta::test {
namespace {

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
    EXPECT_NE(run.out.find("name:    Sorvanta\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("maker:   Quorlith\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("version: 0x00030000, the low half of the plug-in's file version x.x.3.0\n"
                           "         (sorvanta 1.0.3 goes with file version 1.0.3.0: the same release)\n"),
              std::string::npos)
        << run.out;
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

// The release the project names, and the version word PlugInInfo gives
// above: the low half of file version 1.0.3.0.
TEST(Version, IsTheProjectsRelease)
{
    const HostResult run = RunHost({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "sorvanta 1.0.3\n");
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
