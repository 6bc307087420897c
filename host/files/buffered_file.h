// File access for libsndfile through its virtual I/O hooks, with a buffer
// of its own: libsndfile itself moves data in pieces of a few kilobytes,
// which on long files costs more in system calls than the effect costs in
// work. The buffer starts small and grows once a file proves long.
#pragma once

#include <sndfile.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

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

    // Where the file being written will end, when that is known ahead:
    // the file system is asked for the room up to there a step at a time
    // ahead of the writing (buffered_file.cpp).
    void ExpectLength(off_t length) { expectedLength_ = length; }

    // Writes out what is pending. False with errno set when the system
    // refused; the first such failure is also kept in Error().
    bool Flush();

    // Gives back room asked for past what was written, once the file is
    // complete: a length that a damaged header overstated.
    void ReleaseUnwritten();
    int Error() const { return error_; }

private:
    enum class Mode { Idle, Reading, Writing };

    bool WriteAt(off_t offset, const char* data, std::size_t size);
    // Reads up to `bytes` from the position straight into `destination`.
    sf_count_t ReadDirect(char* destination, std::size_t bytes);
    // Called only while the buffer holds nothing still needed.
    void GrowIfLong();
    // Asks for the room of the file up to `end` and a step beyond, within
    // the expected length.
    void ReserveUpTo(off_t end);

    struct Free {
        void operator()(char* memory) const { std::free(memory); }
    };

    int fd_;
    std::unique_ptr<char, Free> buffer_;
    std::size_t capacity_ = 0;
    Mode mode_ = Mode::Idle;
    off_t bufferOffset_ = 0;  // file offset of buffer_[0]
    std::size_t filled_ = 0;  // bytes of buffer_ that are valid or pending
    off_t position_ = 0;
    off_t length_ = 0;
    off_t expectedLength_ = 0;
    off_t reserved_ = 0;  // the file's room asked for so far, from its start
    int error_ = 0;
};

} // namespace sorvanta::host
