// How a batch runs its jobs on the threads the system gives.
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
