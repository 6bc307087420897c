// A libebur128 measurement on a thread of its own. Loudness and, above
// all, true peak cost many times what the effect does, so the meter runs
// them beside the stream: each worker is handed copies of the signal in
// blocks through a small fixed pool of buffers, so memory stays flat and
// a slow worker holds the stream back rather than piling up samples.
#pragma once

#include <ebur128.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvanta::host::analysis {

class LoudnessWorker {
public:
    // A state of `channels` (1 or 2) at `sampleRate` measuring `mode`
    // (EBUR128_MODE_*). Throws std::runtime_error when libebur128 refuses
    // them, std::system_error when no thread can be started.
    LoudnessWorker(unsigned channels, unsigned long sampleRate, int mode);
    ~LoudnessWorker();
    LoudnessWorker(const LoudnessWorker&) = delete;
    LoudnessWorker& operator=(const LoudnessWorker&) = delete;

    // Queues `frames` frames: `first` alone, or `first` and `second`
    // interleaved for a two-channel state. Waits while every buffer is full.
    void Add(const double* first, const double* second, std::size_t frames);

    // Waits until everything queued has been measured, and returns the
    // state to read results from; the caller adds nothing meanwhile.
    const ebur128_state* Drained() const;

private:
    struct StateCloser {
        void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
    };

    void Work();

    const unsigned channels_;
    std::unique_ptr<ebur128_state, StateCloser> state_;
    std::vector<std::vector<double>> buffers_;
    std::vector<std::size_t> frames_;  // per buffer
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<std::size_t> free_;
    std::deque<std::size_t> filled_;
    std::size_t busy_ = 0;  // buffers being measured
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace sorvanta::host::analysis
