#include "host/files/buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <new>

#include "host/pipeline/copy_bytes.h"

namespace sorvanta::host {
namespace {

// A short file's run touches only a small buffer, a long file's soon
// gets a large one. Fresh memory costs a page fault for every 4 KiB on
// first touch, and here that is what a short file pays for a buffer: 512
// KiB cost a run on 10 s of audio about 0.3 ms a file (two files a run),
// where 64 KiB make some fifty more system calls that cost less. Past a
// few megabytes the system calls add up instead, and 512 KiB make them a
// few hundred on ten minutes of audio.
constexpr std::size_t kSmallBufferBytes = std::size_t{64} << 10;
constexpr std::size_t kLargeBufferBytes = std::size_t{512} << 10;
constexpr off_t kLongFileBytes = off_t{8} << 20;

// Reads of at least this size go from the file into the caller's memory
// directly, without the buffer: libsndfile asks for whole blocks of
// samples where the file stores them as the caller does (16-bit and float
// WAV), and copying them through the buffer cost the reading thread a copy
// of every byte and the large buffer's page faults. Writes of that size
// still go through the buffer: written straight from the blocks, 600 s of
// float audio took 1.05-1.10 times as long (16-bit 0.85, alternating
// runs), the kernel's copy reading blocks that another core had just
// written.
constexpr std::size_t kDirectReadBytes = kSmallBufferBytes;

// A file system that allocates a new file's blocks as pages are written
// (ext4's delayed allocation) does that work for every page; given the
// room ahead in one piece, it writes into blocks it already has. Writing
// a minute of float audio into a new file took 0.65 of the time; whole
// runs took 0.89 on a minute or ten of float audio and 0.96-0.98 on 16-bit
// or ten seconds. The room is asked for a step at a time, so that a length
// a damaged header overstates holds at most one step more than is written
// until ReleaseUnwritten(), and never more than the expected length.
constexpr off_t kReserveStep = off_t{8} << 20;

// The buffer starts on a page, and reads fill it from offsets that are
// whole pages (as sequential writes from the start of a file flush it),
// so that the kernel's copy has source and destination at the same offset
// within a page: some processors copy several times slower when the
// destination lies a few bytes ahead of the source, which a buffer at an
// arbitrary address and a file offset just past a header make likely.
constexpr std::size_t kPageBytes = 4096;

// Whether the kernel's copy from the file at `offset` into `memory` runs
// at full speed.
bool KernelReadsFast(const void* memory, off_t offset)
{
    return StringCopyIsFast(reinterpret_cast<std::uintptr_t>(memory), static_cast<std::uintptr_t>(offset));
}

BufferedFile& Self(void* user) { return *static_cast<BufferedFile*>(user); }

// Null when memory runs out.
char* PageAlignedOrNull(std::size_t bytes) { return static_cast<char*>(std::aligned_alloc(kPageBytes, bytes)); }

char* PageAlignedBuffer(std::size_t bytes)
{
    char* memory = PageAlignedOrNull(bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

} // namespace

BufferedFile::BufferedFile(int fd)
    : fd_(fd), buffer_(PageAlignedBuffer(kSmallBufferBytes)), capacity_(kSmallBufferBytes)
{
    struct stat status {};
    if (::fstat(fd, &status) == 0) length_ = status.st_size;
}

SF_VIRTUAL_IO& BufferedFile::Hooks()
{
    static SF_VIRTUAL_IO hooks{
        [](void* user) { return Self(user).Length(); },
        [](sf_count_t offset, int whence, void* user) { return Self(user).Seek(offset, whence); },
        [](void* destination, sf_count_t bytes, void* user) { return Self(user).Read(destination, bytes); },
        [](const void* source, sf_count_t bytes, void* user) { return Self(user).Write(source, bytes); },
        [](void* user) { return Self(user).Tell(); },
    };
    return hooks;
}

sf_count_t BufferedFile::Read(void* destination, sf_count_t bytes)
{
    if (bytes <= 0) return 0;
    if (mode_ == Mode::Writing && !Flush()) return 0;
    char* out = static_cast<char*>(destination);
    sf_count_t done = 0;
    while (done < bytes) {
        const bool inBuffer = mode_ == Mode::Reading && position_ >= bufferOffset_ &&
                              position_ < bufferOffset_ + static_cast<off_t>(filled_);
        if (inBuffer) {
            const auto start = static_cast<std::size_t>(position_ - bufferOffset_);
            const auto take = std::min<std::size_t>(filled_ - start, static_cast<std::size_t>(bytes - done));
            CopyBytes(out + done, buffer_.get() + start, take);
            done += static_cast<sf_count_t>(take);
            position_ += static_cast<off_t>(take);
            continue;
        }
        const auto left = static_cast<std::size_t>(bytes - done);
        if (left >= kDirectReadBytes && KernelReadsFast(out + done, position_)) {
            const sf_count_t got = ReadDirect(out + done, left);
            done += got;
            break;
        }
        GrowIfLong();
        const off_t pageStart = position_ - position_ % static_cast<off_t>(kPageBytes);
        ssize_t got;
        do {
            got = ::pread(fd_, buffer_.get(), capacity_, pageStart);
        } while (got < 0 && errno == EINTR);
        if (got < 0 && error_ == 0) error_ = errno;
        mode_ = got < 0 ? Mode::Idle : Mode::Reading;
        bufferOffset_ = pageStart;
        filled_ = got < 0 ? 0 : static_cast<std::size_t>(got);
        if (pageStart + got <= position_) break;  // the end of the file, or an error
    }
    return done;
}

sf_count_t BufferedFile::Write(const void* source, sf_count_t bytes)
{
    if (bytes <= 0) return 0;
    const bool appends = mode_ == Mode::Writing && position_ == bufferOffset_ + static_cast<off_t>(filled_);
    if (mode_ == Mode::Writing && !appends && !Flush()) return 0;
    const char* in = static_cast<const char*>(source);
    auto size = static_cast<std::size_t>(bytes);
    if (size >= kLargeBufferBytes) {
        // Larger than any buffer: straight to the file, after what is pending.
        if (!Flush()) return 0;
        mode_ = Mode::Idle;  // what was read may be what this overwrites
        filled_ = 0;
        if (!WriteAt(position_, in, size)) return 0;
        position_ += static_cast<off_t>(size);
        length_ = std::max(length_, position_);
        return bytes;
    }
    sf_count_t done = 0;
    while (size > 0) {
        if (mode_ != Mode::Writing || filled_ == capacity_) {
            if (!Flush()) break;
            GrowIfLong();
            mode_ = Mode::Writing;
            bufferOffset_ = position_;
            filled_ = 0;
        }
        const std::size_t take = std::min(size, capacity_ - filled_);
        CopyBytes(buffer_.get() + filled_, in, take);
        filled_ += take;
        in += take;
        size -= take;
        done += static_cast<sf_count_t>(take);
        position_ += static_cast<off_t>(take);
        length_ = std::max(length_, position_);
    }
    return done;
}

sf_count_t BufferedFile::Seek(sf_count_t offset, int whence)
{
    off_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position_; break;
    case SEEK_END: base = length_; break;
    default: errno = EINVAL; return -1;
    }
    if (base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    // Pending data stays where it is: the next write flushes it unless it
    // continues it, and reads look in the buffer only while reading.
    position_ = base + offset;
    return position_;
}

bool BufferedFile::Flush()
{
    if (mode_ != Mode::Writing) return true;
    const bool written = WriteAt(bufferOffset_, buffer_.get(), filled_);
    mode_ = Mode::Idle;
    filled_ = 0;
    return written;
}

void BufferedFile::GrowIfLong()
{
    if (capacity_ == kLargeBufferBytes || position_ < kLongFileBytes) return;
    // Called from libsndfile, which no exception may cross: without the
    // memory, the small buffer does.
    char* larger = PageAlignedOrNull(kLargeBufferBytes);
    if (larger == nullptr) return;
    buffer_.reset(larger);
    capacity_ = kLargeBufferBytes;
    mode_ = Mode::Idle;
    filled_ = 0;
}

sf_count_t BufferedFile::ReadDirect(char* destination, std::size_t bytes)
{
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd_, destination + done, bytes - done, position_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && error_ == 0) error_ = errno;
        if (got <= 0) break;  // the end of the file, or an error
        done += static_cast<std::size_t>(got);
        position_ += static_cast<off_t>(got);
    }
    return static_cast<sf_count_t>(done);
}

void BufferedFile::ReserveUpTo(off_t end)
{
#if defined(__linux__)
    if (end <= reserved_ || reserved_ >= expectedLength_) return;
    const off_t upTo = std::min(expectedLength_, std::max(end, reserved_ + kReserveStep));
    // Only a hint: without it, the writes allocate as they go. The room
    // keeps the file's length, which only the writes set.
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, reserved_, upTo - reserved_) != 0) {
        expectedLength_ = 0;  // not here (another file system, a pipe): asked no more
        return;
    }
    reserved_ = upTo;
#else
    (void)end;
#endif
}

void BufferedFile::ReleaseUnwritten()
{
    if (reserved_ <= length_) return;
    // Cutting a file to its own length frees the blocks beyond it; where
    // that fails, the room stays taken and the file is as written.
    if (::ftruncate(fd_, length_) == 0) reserved_ = length_;
}

bool BufferedFile::WriteAt(off_t offset, const char* data, std::size_t size)
{
    ReserveUpTo(offset + static_cast<off_t>(size));
    while (size > 0) {
        const ssize_t put = ::pwrite(fd_, data, size, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = EIO;
            if (error_ == 0) error_ = errno;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
        offset += put;
    }
    return true;
}

} // namespace sorvanta::host
