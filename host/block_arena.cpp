#include "host/block_arena.h"

#include <sys/mman.h>

namespace sorvanta::host {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

} // namespace

BlockArena::BlockArena(std::size_t bytes) : size_((bytes + kHugePage - 1) / kHugePage * kHugePage)
{
    memory_.reset(static_cast<char*>(std::aligned_alloc(kHugePage, size_)));
    if (!memory_) throw std::bad_alloc();
    // Only advice: without huge pages the memory is as good.
    ::madvise(memory_.get(), size_, MADV_HUGEPAGE);
}

} // namespace sorvanta::host
