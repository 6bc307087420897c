/*
 * Cuts a signal into pieces of at most bufferFrames_ frames and gives them to a measurement, in
 * line or on a second thread. With a thread, Add copies each piece into a free buffer, and
 * MeasureAll measures it and sends the buffer back. An error is kept in failure_ until Drain
 * throws it; the cycle's lock orders the worker's write before that read.
 */
#include "host/pipeline/block_worker.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

#include "host/pipeline/copy_bytes.h"

namespace sorvanta::host {

template <typename Sample>
BasicBlockWorker<Sample>::BasicBlockWorker(std::size_t bufferFrames, std::size_t buffers, Measure measure, bool onThread)
    : bufferFrames_(bufferFrames),
      measure_(std::move(measure)),
      cycle_(onThread ? buffers : 0,
             [bufferFrames] {
                 auto buffer = std::make_unique<Buffer>();
                 buffer->first.resize(bufferFrames);
                 return buffer;
             })
{
    // Started last, once the pool is filled. Without a thread the cycle has no buffers, so nothing
    // may take from it.
    if (onThread) thread_.emplace([this] { cycle_.Cancel(); }, [this] { MeasureAll(); });
}

template <typename Sample>
BasicBlockWorker<Sample>::~BasicBlockWorker()
{
    if (!thread_) return;
    // A closed stage still gets the buffers already queued, so Join returns after the last of
    // them; StageThread's destructor alone would cancel and lose them.
    cycle_.CloseAfter(kFill);
    thread_->Join();
}

template <typename Sample>
void BasicBlockWorker<Sample>::Add(const Sample* first, const Sample* second, std::size_t frames)
{
    if (!thread_) {
        // The first error ends this loop and turns later calls into no-ops.
        for (std::size_t done = 0; done < frames && !failure_;) {
            const std::size_t count = std::min(frames - done, bufferFrames_);
            try {
                measure_(first + done, second != nullptr ? second + done : nullptr, count);
            } catch (...) {
                failure_ = std::current_exception();
            }
            done += count;
        }
        return;
    }
    for (std::size_t done = 0; done < frames;) {
        Buffer* buffer = cycle_.Take(kFill);
        // Only this object cancels or closes the cycle, and not meanwhile.
        if (buffer == nullptr) throw std::logic_error("the measuring thread stopped");
        // With buffers of 4096 frames, 10000 frames go as 4096, 4096 and 1808.
        const std::size_t count = std::min(frames - done, bufferFrames_);
        CopyPastCache(buffer->first.data(), first + done, count);
        buffer->hasSecond = second != nullptr;
        if (second != nullptr) {
            // Sized on first use: a mono signal never needs it.
            buffer->second.resize(bufferFrames_);
            CopyPastCache(buffer->second.data(), second + done, count);
        }
        buffer->frames = count;
        FinishCopyPastCache();
        cycle_.Pass(kFill, buffer);
        done += count;
    }
}

template <typename Sample>
void BasicBlockWorker<Sample>::Drain() const
{
    if (thread_) cycle_.WaitForAll(kFill);
    if (failure_) std::rethrow_exception(failure_);
}

template <typename Sample>
void BasicBlockWorker<Sample>::MeasureAll() noexcept
{
    while (Buffer* buffer = cycle_.Take(kMeasure)) {
        if (!failure_) {
            try {
                measure_(buffer->first.data(), buffer->hasSecond ? buffer->second.data() : nullptr, buffer->frames);
            } catch (...) {
                failure_ = std::current_exception();
            }
        }
        // Passed on even after a failure, or Add and Drain would wait for it forever.
        cycle_.Pass(kMeasure, buffer);
    }
}

template class BasicBlockWorker<double>;
template class BasicBlockWorker<float>;

} // namespace sorvanta::host
