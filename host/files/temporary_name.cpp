#include "host/files/temporary_name.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

namespace sorvanta::host {
namespace {

constexpr int kAttempts = 100;
constexpr int kRandomLetters = 8;  // 62^8 names: a collision is a matter of chance, not of load

// From the kernel: std::random_device first asks the processor whether it
// has a generator of its own, which under a hypervisor is a trip out of
// the machine on every run that puts an output in place.
std::uint64_t Seed()
{
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof seed)) return seed;
    // Before the kernel's pool is ready: names need only differ, and the
    // clock and the thread's own address make them differ.
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           reinterpret_cast<std::uintptr_t>(&seed);
}

std::string RandomLetters()
{
    // One generator per thread: a batch creates files on several at once.
    thread_local std::mt19937_64 random{Seed()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string letters;
    for (int i = 0; i < kRandomLetters; ++i) letters += kLetters[pick(random)];
    return letters;
}

} // namespace

std::optional<std::string> CreateUnderFreshName(const std::string& directory, const std::string& prefix,
                                                const std::function<bool(const std::string& name)>& create)
{
    const std::string stem = (directory.empty() ? std::string(".") : directory) + "/" + prefix;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = stem + RandomLetters();
        if (create(name)) return name;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;  // errno is still EEXIST
}

} // namespace sorvanta::host
