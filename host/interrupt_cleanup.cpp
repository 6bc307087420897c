#include "host/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace sorvanta::host {
namespace {

constexpr std::array<int, 4> kSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handler may only touch what is async-signal-safe: a fixed buffer
// and a flag, written while the signals are blocked or the flag is clear.
std::array<char, 4096> g_path{};
volatile sig_atomic_t g_armed = 0;
std::array<struct sigaction, kSignals.size()> g_previous{};
bool g_installed = false;

extern "C" void RemoveArmedFile(int signalNumber)
{
    if (g_armed != 0) ::unlink(g_path.data());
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
    if (path.size() >= g_path.size()) return;  // cannot be a path the system accepts
    g_armed = 0;
    std::memcpy(g_path.data(), path.c_str(), path.size() + 1);
    g_armed = 1;
    if (g_installed) return;

    struct sigaction action {};
    action.sa_handler = RemoveArmedFile;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        sigaction(kSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
    g_installed = true;
}

void DisarmInterruptCleanup()
{
    g_armed = 0;
    if (!g_installed) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

} // namespace sorvanta::host
