#include "host/analysis/loudness_worker.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace sorvanta::host::analysis {
namespace {

// Frames per buffer, and buffers per worker: enough to ride out a stall of
// either side, little enough to be nothing next to the file.
constexpr std::size_t kBufferFrames = 4096;
constexpr std::size_t kBuffers = 8;

} // namespace

LoudnessWorker::LoudnessWorker(unsigned channels, unsigned long sampleRate, int mode)
    : channels_(channels),
      state_(ebur128_init(channels, sampleRate, mode)),
      buffers_(kBuffers, std::vector<double>(kBufferFrames * channels)),
      frames_(kBuffers, 0)
{
    if (!state_) throw std::runtime_error("cannot measure loudness at " + std::to_string(sampleRate) + " Hz");
    for (std::size_t i = 0; i < kBuffers; ++i) free_.push_back(i);
    thread_ = std::thread([this] { Work(); });
}

LoudnessWorker::~LoudnessWorker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void LoudnessWorker::Add(const double* first, const double* second, std::size_t frames)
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
        const std::size_t count = std::min(frames - done, kBufferFrames);
        double* out = buffers_[index].data();
        if (channels_ == 2) {
            for (std::size_t i = 0; i < count; ++i) {
                out[2 * i] = first[done + i];
                out[2 * i + 1] = second[done + i];
            }
        } else {
            std::copy_n(first + done, count, out);
        }
        frames_[index] = count;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            filled_.push_back(index);
        }
        changed_.notify_all();
        done += count;
    }
}

const ebur128_state* LoudnessWorker::Drained() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return filled_.empty() && busy_ == 0; });
    return state_.get();
}

void LoudnessWorker::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !filled_.empty(); });
        if (filled_.empty()) return;  // stopping, with nothing left
        const std::size_t index = filled_.front();
        filled_.pop_front();
        ++busy_;
        lock.unlock();
        ebur128_add_frames_double(state_.get(), buffers_[index].data(), frames_[index]);
        lock.lock();
        --busy_;
        free_.push_back(index);
        changed_.notify_all();
    }
}

} // namespace sorvanta::host::analysis
