// File access for libsndfile through its virtual I/O hooks, with a large
// buffer: libsndfile itself moves data in pieces of a few kilobytes, which
// on long files costs more in system calls than the effect costs in work.
#pragma once

#include <sndfile.h>
#include <sys/types.h>

#include <cstddef>

#include "host/pipeline/block_arena.h"

namespace sorvanta::host {

class BufferedFile {
public:
    // Works on `fd`, which stays the caller's and must stay open.
    explicit BufferedFile(int fd);
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // Hooks for sf_open_virtual, with this object as the user data.
    static SF_VIRTUAL_IO& Hooks();

    sf_count_t Read(void* destination, sf_count_t bytes);
    sf_count_t Write(const void* source, sf_count_t bytes);
    sf_count_t Seek(sf_count_t offset, int whence);
    sf_count_t Tell() const { return position_; }
    sf_count_t Length() const { return length_; }

    // Writes out what is pending. False with errno set when the system
    // refused; the first such failure is also kept in Error().
    bool Flush();
    int Error() const { return error_; }

private:
    enum class Mode { Idle, Reading, Writing };

    bool WriteAt(off_t offset, const char* data, std::size_t size);

    int fd_;
    BlockArena memory_;
    char* buffer_;  // in memory_
    Mode mode_ = Mode::Idle;
    off_t bufferOffset_ = 0;  // file offset of buffer_[0]
    std::size_t filled_ = 0;  // bytes of buffer_ that are valid or pending
    off_t position_ = 0;
    off_t length_ = 0;
    int error_ = 0;
};

} // namespace sorvanta::host
