// A measurement on a thread of its own. The thread that streams a signal
// hands the worker copies of it in blocks through a small fixed pool of
// buffers: the stream pays only for the copy, memory stays flat, and a
// slow measurement holds the stream back rather than piling up samples.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvanta::host::analysis {

class BlockWorker {
public:
    // Sees the blocks on the worker's thread, in order; `second` is null
    // where Add was given none.
    using Measure = std::function<void(const double* first, const double* second, std::size_t frames)>;

    // Buffers of `bufferFrames` frames each, `buffers` of them. Throws
    // std::system_error when no thread can be started.
    BlockWorker(std::size_t bufferFrames, std::size_t buffers, Measure measure);
    ~BlockWorker();
    BlockWorker(const BlockWorker&) = delete;
    BlockWorker& operator=(const BlockWorker&) = delete;

    // Queues `frames` frames of one or (with `second`) two channels. Waits
    // while every buffer is full.
    void Add(const double* first, const double* second, std::size_t frames);

    // Waits until everything queued has been measured; the caller adds
    // nothing meanwhile. Throws what the measurement threw.
    void Drain() const;

private:
    struct Buffer {
        std::vector<double> first, second;
        std::size_t frames = 0;
        bool hasSecond = false;
    };

    void Work() noexcept;

    const std::size_t bufferFrames_;
    Measure measure_;
    std::vector<Buffer> buffers_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<std::size_t> free_;
    std::deque<std::size_t> filled_;
    std::size_t busy_ = 0;  // buffers being measured
    bool stopping_ = false;
    std::exception_ptr failure_;  // the first error; later blocks are dropped
    std::thread thread_;
};

} // namespace sorvanta::host::analysis
