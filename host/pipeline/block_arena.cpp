#include "host/pipeline/block_arena.h"

#include <sys/mman.h>

namespace sorvanta::host {
namespace {

std::size_t RoundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

} // namespace

BlockArena::BlockArena(std::size_t bytes, Pages pages) : size_(RoundUp(bytes, BlockArena::kPageBytes))
{
    // Aligned to a huge page where the whole ones inside are to be huge,
    // else to a page (TakeForFiles counts from one); aligned_alloc wants a
    // size that is a multiple of the alignment.
    const std::size_t alignment = pages == Pages::kSmall ? kPageBytes : kHugePageBytes;
    memory_.reset(static_cast<char*>(std::aligned_alloc(alignment, RoundUp(size_, alignment))));
    if (!memory_) throw std::bad_alloc();
    if (pages == Pages::kSmall) return;
    // Only advice: without huge pages the memory is as good. A tail that
    // fills half a huge page or more is advised as well: faulting a huge
    // page in, zeroed whole, costs about what 50 small pages do, and the
    // callers touch the whole arena; a smaller tail stays in small pages,
    // which cost only where they are touched.
    std::size_t huge = size_ / kHugePageBytes * kHugePageBytes;
    if (size_ - huge >= kHugePageBytes / 2) huge += kHugePageBytes;
    if (huge > 0) ::madvise(memory_.get(), huge, MADV_HUGEPAGE);
}

} // namespace sorvanta::host
