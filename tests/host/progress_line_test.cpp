// The progress line, driven by a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/cli/progress_line.h"

namespace sorvanta::host {
namespace {

using namespace std::chrono_literals;

// The line's callbacks hold a pointer to this object, so it must outlive each line it makes and
// must not be moved meanwhile.
struct Terminal {
    std::vector<std::string> writes;
    std::chrono::steady_clock::time_point now{};

    ProgressLine Line(std::uint64_t total)
    {
        return ProgressLine(
            "f: ", total, [this](const std::string& text) { writes.push_back(text); }, [this] { return now; });
    }
};

TEST(ProgressLine, RedrawsAtMostFourTimesASecond)
{
    Terminal terminal;
    auto line = terminal.Line(1000);
    for (int done = 1; done <= 1000; ++done) {
        terminal.now += 10ms;  // ten seconds in all
        line.Update(static_cast<std::uint64_t>(done));
    }
    // Ten seconds at four redraws each give 40, plus the first draw. That one comes at 1 of 1000,
    // which is shown as 0%.
    EXPECT_LE(terminal.writes.size(), 41u);
    EXPECT_GE(terminal.writes.size(), 30u);
    EXPECT_EQ(terminal.writes.front(), "\rf: 0%");
    EXPECT_EQ(terminal.writes.back().rfind("\rf: 9", 0), 0u);
}

TEST(ProgressLine, ClearingLeavesABlankLineAndTheCursorAtItsStart)
{
    Terminal terminal;
    {
        auto line = terminal.Line(100);
        line.Update(100);
        line.Clear();
        // The second call finds nothing to clear. The count of two writes also covers the line's
        // destruction at the end of the block.
        line.Clear();
    }
    ASSERT_EQ(terminal.writes.size(), 2u);
    EXPECT_EQ(terminal.writes[0], "\rf: 100%");
    // The drawn text is a carriage return and seven visible characters, so seven spaces blank it.
    EXPECT_EQ(terminal.writes[1], "\r" + std::string(terminal.writes[0].size() - 1, ' ') + "\r");
}

TEST(ProgressLine, SaysNothingWhenNothingWasDrawn)
{
    Terminal terminal;
    {
        // A total of zero has no percentage to show.
        auto line = terminal.Line(0);
        line.Update(0);
    }
    EXPECT_TRUE(terminal.writes.empty());
}

} // namespace
} // namespace sorvanta::host
