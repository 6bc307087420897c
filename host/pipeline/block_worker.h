// A measurement on a thread of its own. The thread that streams a signal
// hands the worker copies of it in blocks through a small fixed pool of
// buffers going round a two-stage BlockCycle: the stream pays only for
// the copy, memory stays flat, and a slow measurement holds the stream
// back rather than piling up samples. The samples are doubles, or floats
// for a measurement that needs no more (BasicBlockWorker<float>).
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "host/pipeline/block_cycle.h"
#include "host/pipeline/stage_thread.h"

namespace sorvanta::host {

template <typename Sample>
class BasicBlockWorker {
public:
    // Sees the blocks on the worker's thread, in order; `second` is null
    // where Add was given none.
    using Measure = std::function<void(const Sample* first, const Sample* second, std::size_t frames)>;

    // Buffers of `bufferFrames` frames each, `buffers` of them. Without
    // `onThread`, Add measures in line on the caller's thread, in the same
    // pieces, and nothing is copied: where every core already has work
    // (a batch of many jobs), a thread more only takes turns and costs
    // the copies and wake-ups. Throws std::system_error when no thread
    // can be started.
    BasicBlockWorker(std::size_t bufferFrames, std::size_t buffers, Measure measure, bool onThread = true);
    ~BasicBlockWorker();
    BasicBlockWorker(const BasicBlockWorker&) = delete;
    BasicBlockWorker& operator=(const BasicBlockWorker&) = delete;

    // Queues `frames` frames of one or (with `second`) two channels. Waits
    // while every buffer is full.
    void Add(const Sample* first, const Sample* second, std::size_t frames);

    // Waits until everything queued has been measured; the caller adds
    // nothing meanwhile. Throws what the measurement threw.
    void Drain() const;

private:
    struct Buffer {
        std::vector<Sample> first, second;
        std::size_t frames = 0;
        bool hasSecond = false;
    };
    enum Stage : std::size_t { kFill, kMeasure };

    void MeasureAll() noexcept;

    const std::size_t bufferFrames_;
    Measure measure_;
    // Mutable: Drain() waits on it, which changes nothing a reader sees.
    mutable BlockCycle<Buffer, 2> cycle_;
    // The first error, set by the worker before it hands the buffer back;
    // later blocks are dropped.
    std::exception_ptr failure_;
    std::optional<StageThread> thread_;  // last: it uses the rest
};

extern template class BasicBlockWorker<double>;
extern template class BasicBlockWorker<float>;
using BlockWorker = BasicBlockWorker<double>;

} // namespace sorvanta::host
