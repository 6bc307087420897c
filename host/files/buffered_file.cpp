#include "host/files/buffered_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>

#include "host/pipeline/copy_bytes.h"

namespace sorvanta::host {
namespace {

// Large enough to make system calls rare (a few hundred on ten minutes of
// audio), small enough not to matter next to the blocks in flight. Below a
// huge page, so that only what a short file uses of it is ever touched.
constexpr std::size_t kBufferBytes = std::size_t{512} << 10;

// The buffer starts on a page, and reads fill it from offsets that are
// whole pages (as sequential writes from the start of a file flush it),
// so that the kernel's copy has source and destination at the same offset
// within a page: some processors copy several times slower when the
// destination lies a few bytes ahead of the source, which a buffer at an
// arbitrary address and a file offset just past a header make likely.
constexpr std::size_t kPageBytes = 4096;

BufferedFile& Self(void* user) { return *static_cast<BufferedFile*>(user); }

} // namespace

BufferedFile::BufferedFile(int fd) : fd_(fd), memory_(kBufferBytes), buffer_(memory_.Take<char>(kBufferBytes))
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
            CopyBytes(out + done, buffer_ + start, take);
            done += static_cast<sf_count_t>(take);
            position_ += static_cast<off_t>(take);
            continue;
        }
        const off_t pageStart = position_ - position_ % static_cast<off_t>(kPageBytes);
        ssize_t got;
        do {
            got = ::pread(fd_, buffer_, kBufferBytes, pageStart);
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
    if (mode_ != Mode::Writing) {
        mode_ = Mode::Writing;
        bufferOffset_ = position_;
        filled_ = 0;
    }
    const char* in = static_cast<const char*>(source);
    auto size = static_cast<std::size_t>(bytes);
    if (filled_ + size > kBufferBytes) {
        if (!Flush()) return 0;
        mode_ = Mode::Writing;
        bufferOffset_ = position_;
    }
    if (size >= kBufferBytes) {
        if (!WriteAt(position_, in, size)) return 0;
    } else {
        CopyBytes(buffer_ + filled_, in, size);
        filled_ += size;
    }
    position_ += static_cast<off_t>(size);
    length_ = std::max(length_, position_);
    return bytes;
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
    const bool written = WriteAt(bufferOffset_, buffer_, filled_);
    mode_ = Mode::Idle;
    filled_ = 0;
    return written;
}

bool BufferedFile::WriteAt(off_t offset, const char* data, std::size_t size)
{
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
