#include "host/pipeline/block_arena.h"

#include <sys/mman.h>

namespace sorvanta::host {

BlockArena::BlockArena(std::size_t bytes) : size_((bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes)
{
    memory_.reset(static_cast<char*>(std::aligned_alloc(kHugePageBytes, size_)));
    if (!memory_) throw std::bad_alloc();
    // Only advice: without huge pages the memory is as good.
    ::madvise(memory_.get(), size_, MADV_HUGEPAGE);
}

} // namespace sorvanta::host
