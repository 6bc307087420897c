#include "host/files/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace sorvanta::host {
namespace {

constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handler may only touch what is async-signal-safe: fixed buffers and
// lock-free flags. A slot's path is written only while its flag is clear,
// and the flag set after it, so the handler never sees half a path.
constexpr std::size_t kPathCapacity = 4096;  // bytes, with the terminating zero
struct Slot {
    std::atomic<int> armed{0};
    std::array<char, kPathCapacity> path{};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the flags");

// More than a batch on every core keeps open at once.
std::array<Slot, 64> g_slots;
std::mutex g_mutex;  // arming and disarming; never taken by the handler
std::size_t g_armedCount = 0;
std::array<struct sigaction, kSignals.size()> g_previous{};

extern "C" void RemoveArmedFiles(int signalNumber)
{
    for (auto& slot : g_slots) {
        if (slot.armed.load() != 0) ::unlink(slot.path.data());
    }
    // SA_RESETHAND has restored the default action: dying of the same
    // signal tells the parent what happened.
    ::raise(signalNumber);
}

sigset_t CleanupSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : kSignals) sigaddset(&set, signalNumber);
    return set;
}

} // namespace

SignalBlock::SignalBlock()
{
    const sigset_t set = CleanupSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalBlock::~SignalBlock()
{
    const sigset_t set = CleanupSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void ArmInterruptCleanup(const std::string& path)
{
    if (path.size() >= kPathCapacity) return;  // cannot be a path the system accepts
    const std::lock_guard<std::mutex> lock(g_mutex);
    auto free = std::find_if(g_slots.begin(), g_slots.end(), [](const Slot& s) { return s.armed.load() == 0; });
    if (free == g_slots.end()) return;  // stays behind on an interrupt, as before arming
    std::memcpy(free->path.data(), path.c_str(), path.size() + 1);
    free->armed.store(1);
    if (g_armedCount++ > 0) return;

    struct sigaction action {};
    action.sa_handler = RemoveArmedFiles;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
}

void DisarmInterruptCleanup(const std::string& path)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    for (auto& slot : g_slots) {
        if (slot.armed.load() == 0 || path != slot.path.data()) continue;
        slot.armed.store(0);
        if (--g_armedCount == 0) {
            for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
        }
        return;
    }
}

} // namespace sorvanta::host
