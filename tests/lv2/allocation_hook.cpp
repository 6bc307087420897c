#include "tests/lv2/allocation_hook.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SORVANTA_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SORVANTA_SANITIZED 1
#endif

#if defined(SORVANTA_SANITIZED)
#include <sanitizer/allocator_interface.h>
#endif

namespace {

std::atomic<bool> g_armed{false};
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_locks{0};

void CountAllocation() noexcept
{
    if (g_armed.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}

[[maybe_unused]] void CountLock() noexcept
{
    if (g_armed.load(std::memory_order_relaxed)) g_locks.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

#if defined(SORVANTA_SANITIZED)
// The sanitizer's allocator calls these for every block it hands out or
// takes back.
namespace {
void OnMalloc(const volatile void*, std::size_t) { CountAllocation(); }
void OnFree(const volatile void*) { CountAllocation(); }
const int g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
} // namespace
#else
// The C library's allocator under its own names, which the functions below
// forward to: defined in the executable, they take the place of the C
// library's for every shared object loaded, the plug-in included.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    CountAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size)
{
    CountAllocation();
    return __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    CountAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
    CountAllocation();
    *block = __libc_memalign(alignment, size);
    return *block == nullptr && size != 0 ? 12 /* ENOMEM */ : 0;
}
void free(void* block)
{
    if (block != nullptr) CountAllocation();
    __libc_free(block);
}
} // extern "C"

namespace {
using MutexFunction = int (*)(pthread_mutex_t*);
using TimedMutexFunction = int (*)(pthread_mutex_t*, const struct timespec*);

// The C library's own, looked up at the first call: static initialisers
// elsewhere may lock before this file's have run.
template <class Function>
Function Real(Function& cached, const char* name)
{
    if (cached == nullptr) cached = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    return cached;
}
MutexFunction g_lock = nullptr;
MutexFunction g_tryLock = nullptr;
TimedMutexFunction g_timedLock = nullptr;
} // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    CountLock();
    return Real(g_lock, "pthread_mutex_lock")(mutex);
}
int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    CountLock();
    return Real(g_tryLock, "pthread_mutex_trylock")(mutex);
}
int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* until)
{
    CountLock();
    return Real(g_timedLock, "pthread_mutex_timedlock")(mutex, until);
}
} // extern "C"
#endif

namespace sorvanta::testing {

ForbiddenCallWatch::ForbiddenCallWatch()
{
    g_allocations.store(0);
    g_locks.store(0);
    g_armed.store(true);
}

ForbiddenCallWatch::~ForbiddenCallWatch()
{
    g_armed.store(false);
}

ForbiddenCalls ForbiddenCallWatch::Seen() const
{
    return {g_allocations.load(), g_locks.load()};
}

bool ForbiddenCallWatch::CountsLocks()
{
#if defined(SORVANTA_SANITIZED)
    return false;
#else
    return true;
#endif
}

} // namespace sorvanta::testing
