// The memory of a stream's buffers (the host's block and the blocks in
// flight each way), taken from the system in one piece and sized by the
// caller to what the stream will use. Fresh memory costs a page fault on first
// touch, one for every 4 KiB in small pages: a few milliseconds for the
// blocks of a long stream. Where the caller asks for them, the whole huge
// pages inside the arena, and a tail of half a huge page or more, are
// advised for huge pages, which systems that give them when asked fault in
// 2 MiB at a time; the kernel zeroes a huge page whole, so a smaller
// buffer stays in small pages, touched only where it is used. A huge page
// can cost far more than its small pages where the system backs it
// afresh, so a caller asks only where the memory is used long enough to
// win that back: a long stream, or one after another in a batch.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace sorvanta::host {

class BlockArena {
public:
    enum class Pages {
        kSmall,          // as the system gives them
        kHugeWhereWhole  // huge pages advised where they fit (above)
    };

    // Room for `bytes`, counting kAlignment for each piece taken.
    BlockArena(std::size_t bytes, Pages pages);

    // Room for `count` values, aligned for streaming stores and left as
    // the system gives it (nothing reads a block before it is written).
    template <typename Value>
    Value* Take(std::size_t count)
    {
        const std::size_t bytes = (count * sizeof(Value) + kAlignment - 1) / kAlignment * kAlignment;
        if (bytes > size_ - used_) throw std::bad_alloc();
        auto* values = reinterpret_cast<Value*>(memory_.get() + used_);
        used_ += bytes;
        return values;
    }

    // Room for `count` values that the kernel copies from a file.
    // They start halfway into a page: the kernel's copy runs at full speed
    // unless its destination lies 1 to 63 bytes ahead of its source within
    // a page (copy_bytes.h), and from there that happens only where a
    // file's samples start 1985 to 2047 bytes into a page, whatever the
    // length of its header. Takes up to kFileBlockSlack more than Take().
    template <typename Value>
    Value* TakeForFiles(std::size_t count)
    {
        const std::size_t at = used_ % kPageBytes;
        const std::size_t skip = (kPageBytes + kPageBytes / 2 - at) % kPageBytes;
        if (skip > size_ - used_) throw std::bad_alloc();
        used_ += skip;
        return Take<Value>(count);
    }

    static constexpr std::size_t kAlignment = 64;
    static constexpr std::size_t kPageBytes = 4096;
    static constexpr std::size_t kFileBlockSlack = kPageBytes;
    // The size from which a piece of the arena is advised for huge pages.
    static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

private:
    struct Free {
        void operator()(char* memory) const { std::free(memory); }
    };
    std::unique_ptr<char, Free> memory_;
    std::size_t size_ = 0;
    std::size_t used_ = 0;
};

} // namespace sorvanta::host
