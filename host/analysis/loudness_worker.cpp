#include "host/analysis/loudness_worker.h"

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
      interleaved_(channels == 2 ? 2 * kBufferFrames : 0),
      worker_(kBufferFrames, kBuffers,
              [this](const double* first, const double* second, std::size_t frames) { Measure(first, second, frames); })
{
    if (!state_) throw std::runtime_error("cannot measure loudness at " + std::to_string(sampleRate) + " Hz");
}

void LoudnessWorker::Add(const double* first, const double* second, std::size_t frames)
{
    worker_.Add(first, channels_ == 2 ? (second != nullptr ? second : first) : nullptr, frames);
}

const ebur128_state* LoudnessWorker::Drained() const
{
    worker_.Drain();
    return state_.get();
}

// libebur128 takes a two-channel signal interleaved; interleaving here
// keeps that off the stream's thread.
void LoudnessWorker::Measure(const double* first, const double* second, std::size_t frames)
{
    if (second == nullptr) {
        ebur128_add_frames_double(state_.get(), first, frames);
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        interleaved_[2 * i] = first[i];
        interleaved_[2 * i + 1] = second[i];
    }
    ebur128_add_frames_double(state_.get(), interleaved_.data(), frames);
}

} // namespace sorvanta::host::analysis
