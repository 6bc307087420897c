#include "host/analysis/loudness_worker.h"

namespace sorvanta::host::analysis {
namespace {

// Frames per buffer, and buffers per worker: enough to ride out a stall of
// either side, little enough to be nothing next to the file.
constexpr std::size_t kBufferFrames = 8192;
constexpr std::size_t kBuffers = 8;

} // namespace

LoudnessWorker::LoudnessWorker(unsigned channels, int sampleRate, bool onThread)
    : channels_(channels),
      sampleRate_(sampleRate),
      onThread_(onThread),
      energy_(sampleRate),
      worker_(kBufferFrames, kBuffers,
              [this](const double* first, const double* second, std::size_t frames) {
                  energy_.Add(first, second, frames);
              },
              onThread)
{
}

bool LoudnessWorker::MeasureSideBySide(LoudnessWorker& a, LoudnessWorker& b)
{
    if (a.onThread_ || b.onThread_ || a.sampleRate_ != b.sampleRate_) return false;
    auto pair = std::make_shared<LoudnessPair>(a.sampleRate_);
    a.pair_ = pair;
    a.side_ = 0;
    b.pair_ = std::move(pair);
    b.side_ = 1;
    return true;
}

// Both channels weigh 1; a mono signal is its one channel.
void LoudnessWorker::Add(const double* first, const double* second, std::size_t frames)
{
    const double* other = channels_ == 2 ? (second != nullptr ? second : first) : nullptr;
    if (pair_) {
        pair_->Add(side_, first, other, frames);
    } else {
        worker_.Add(first, other, frames);
    }
}

std::optional<double> LoudnessWorker::Integrated() const
{
    if (pair_) return pair_->Integrated(side_);
    worker_.Drain();
    return energy_.Integrated();
}

} // namespace sorvanta::host::analysis
