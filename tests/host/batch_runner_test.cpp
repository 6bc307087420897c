// How a batch expects its files to share the cores.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "host/cli/batch_runner.h"

namespace sorvanta::host {
namespace {

TEST(JobsBeside, AsManyAsTheJobsButInALastRoundOfFewerFiles)
{
    struct Case {
        std::size_t index, count;
        unsigned jobs;
        unsigned beside;
    };
    for (const Case& c : {
             Case{0, 16, 15, 15},  // the first round fills every job
             Case{14, 16, 15, 15},
             Case{15, 16, 15, 1},  // the one file left runs alone
             Case{29, 30, 15, 15}, // whole rounds only
             Case{20, 23, 8, 7},   // a last round of seven
             Case{0, 3, 15, 3},    // fewer files than jobs: one round of them all
             Case{2, 3, 15, 3},
             Case{0, 1, 1, 1},
             Case{4, 5, 0, 1},     // no jobs asked: one at a time
         }) {
        EXPECT_EQ(JobsBeside(c.index, c.count, c.jobs), c.beside)
            << "file " << c.index << " of " << c.count << " at -j " << c.jobs;
    }
}

// Runs a batch of six files at -j 4 where no thread can start, and ends
// the process: 0 when every file ran, 2 when the limit does not hold here.
[[noreturn]] void RunBatchWithoutThreads()
{
    const rlimit none{1, 1};
    // Root is held to the limit only once it is another user.
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(3);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
    try {
        std::thread([] {}).join();
        std::_Exit(2);
    } catch (const std::system_error&) {
    }
    std::atomic<int> ran{0};
    const auto failures = RunJobs(6, 4, [&](std::size_t) { ++ran; }, [](std::size_t, const std::string&) {});
    std::_Exit(ran == 6 && failures.size() == 6 ? 0 : 1);
}

// Under a limit on processes the system gives no thread at all; the batch
// must still run every file, on the calling thread, instead of ending the
// program.
TEST(RunJobsDeathTest, RunsEveryFileWhenNoThreadCanStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunBatchWithoutThreads(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace sorvanta::host
