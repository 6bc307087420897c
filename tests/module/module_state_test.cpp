// The module-state switch: current inside every entry, and what the thread
// had before back on every way out.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "module/export_guard.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sorvanta::module {
namespace {

TEST(ModuleState, CurrentOnlyInsideAnEntryAndOnlyOnItsThread)
{
    ASSERT_EQ(CurrentModule(), nullptr);
    const ModuleState* inside = GuardedExport<const ModuleState*>(nullptr, [] {
        const ModuleState* outer = CurrentModule();
        // A nested entry (a message sent to our window during an export)
        // leaves the outer one's state in place.
        GuardedExport(0, [] { return 0; });
        EXPECT_EQ(CurrentModule(), outer);
        const ModuleState* elsewhere = outer;
        std::thread([&] { elsewhere = CurrentModule(); }).join();
        EXPECT_EQ(elsewhere, nullptr);
        return outer;
    });
    EXPECT_NE(inside, nullptr);
    EXPECT_EQ(CurrentModule(), nullptr);
}

TEST(ModuleState, AnExceptionBecomesTheFailureResultAndRestoresTheState)
{
    const int result = GuardedExport(-1, []() -> int { throw std::runtime_error("body failed"); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(CurrentModule(), nullptr);
}

#ifdef _WIN32
// A host may call an export between a failing call of its own and reading
// why it failed: the switch must leave the thread's last error alone.
TEST(ModuleState, LeavesTheCallersLastErrorAsItWas)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    const DWORD inside = GuardedExport(DWORD{0}, [] { return GetLastError(); });
    EXPECT_EQ(inside, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}
#endif

} // namespace
} // namespace sorvanta::module
