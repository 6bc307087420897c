#include "host/pipeline/block_worker.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "host/pipeline/copy_bytes.h"

namespace sorvanta::host::analysis {

BlockWorker::BlockWorker(std::size_t bufferFrames, std::size_t buffers, Measure measure)
    : bufferFrames_(bufferFrames), measure_(std::move(measure)), buffers_(buffers)
{
    for (std::size_t i = 0; i < buffers; ++i) {
        buffers_[i].first.resize(bufferFrames);
        free_.push_back(i);
    }
    thread_ = std::thread([this] { Work(); });
}

BlockWorker::~BlockWorker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BlockWorker::Add(const double* first, const double* second, std::size_t frames)
{
    for (std::size_t done = 0; done < frames;) {
        std::size_t index = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !free_.empty(); });
            index = free_.front();
            free_.pop_front();
        }
        // The buffer is this thread's alone until it is queued.
        Buffer& buffer = buffers_[index];
        const std::size_t count = std::min(frames - done, bufferFrames_);
        CopyPastCache(buffer.first.data(), first + done, count);
        buffer.hasSecond = second != nullptr;
        if (second != nullptr) {
            // Sized on first use: a mono signal never needs it.
            buffer.second.resize(bufferFrames_);
            CopyPastCache(buffer.second.data(), second + done, count);
        }
        buffer.frames = count;
        FinishCopyPastCache();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            filled_.push_back(index);
        }
        changed_.notify_all();
        done += count;
    }
}

void BlockWorker::Drain() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return filled_.empty() && busy_ == 0; });
    if (failure_) std::rethrow_exception(failure_);
}

void BlockWorker::Work() noexcept
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !filled_.empty(); });
        if (filled_.empty()) return;  // stopping, with nothing left
        const std::size_t index = filled_.front();
        filled_.pop_front();
        const bool measure = !failure_;
        ++busy_;
        lock.unlock();
        std::exception_ptr failure;
        if (measure) {
            const Buffer& buffer = buffers_[index];
            try {
                measure_(buffer.first.data(), buffer.hasSecond ? buffer.second.data() : nullptr, buffer.frames);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        if (failure) failure_ = failure;
        --busy_;
        free_.push_back(index);
        changed_.notify_all();
    }
}

} // namespace sorvanta::host::analysis
