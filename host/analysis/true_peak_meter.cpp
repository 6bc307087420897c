#include "host/analysis/true_peak_meter.h"

#include <algorithm>
#include <thread>

namespace sorvanta::host::analysis {
namespace {

// A span's own samples. Each worker holds a few spans of both channels,
// so memory stays small and flat. Each span handed over wakes a worker
// that had run out, and a wake-up costs the streaming thread a system
// call: spans of 16384 in two buffers took 0.90 of the time of 8192 in
// three with --loudness on 600 s (0.92 of the processor time), for 1.3 MB
// more at the peak.
constexpr std::size_t kSpan = 16384;
constexpr std::size_t kMargin = TruePeakScan::kMargin;
constexpr std::size_t kSpanBuffers = 2;
constexpr unsigned kMostWorkers = 4;

} // namespace

struct TruePeakMeter::Worker {
    Worker(std::size_t index, std::size_t workers, bool onThread)
        : index(index), workers(workers),
          thread(kSpan + 2 * kMargin, kSpanBuffers,
                 [this](const float* first, const float* second, std::size_t frames) { Scan(first, second, frames); },
                 onThread)
    {
    }

    void Scan(const float* first, const float* second, std::size_t frames)
    {
        const std::size_t own = frames - 2 * kMargin;
        const std::uint64_t start = static_cast<std::uint64_t>(spans * workers + index) * kSpan;
        ++spans;
        const float* channels[2] = {first, second};
        for (std::size_t c = 0; c < 2 && channels[c] != nullptr; ++c) {
            TruePeakScan::Scan(channels[c], own, start, best[c]);
        }
    }

    const std::size_t index, workers;
    // The worker thread's.
    std::uint64_t spans = 0;
    TruePeakScan::Best best[2];
    BasicBlockWorker<float> thread;  // last: its thread uses the rest
};

unsigned TruePeakMeter::WorkersFor(unsigned streams)
{
    // A stream measures two signals (input and output) beside three
    // threads of its own: alone, a quarter of the processors each. Streams
    // measured at once share that, rounded up, so that two still overlap
    // their scans; more workers only take turns with the other jobs.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const unsigned alone = std::clamp(processors / 4, 1u, kMostWorkers);
    const unsigned sharing = std::max(1u, streams);
    return (alone + sharing - 1) / sharing;
}

TruePeakMeter::TruePeakMeter(unsigned channels, unsigned workers, bool onThreads) : channels_(channels)
{
    const unsigned count = !onThreads ? 1 : workers > 0 ? workers : WorkersFor(1);
    for (unsigned i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>(i, count, onThreads));
    // Silence before the signal.
    for (unsigned c = 0; c < channels_; ++c) pending_[c].assign(kMargin, 0.0f);
}

TruePeakMeter::~TruePeakMeter() = default;

void TruePeakMeter::Add(const double* first, const double* second, std::size_t frames)
{
    const double* channels[2] = {first, second != nullptr ? second : first};
    for (std::size_t done = 0; done < frames;) {
        // Own samples up to a span and the margin after it.
        const std::size_t room = kMargin + kSpan + kMargin - pending_[0].size();
        const std::size_t count = std::min(room, frames - done);
        for (unsigned c = 0; c < channels_; ++c) {
            pending_[c].insert(pending_[c].end(), channels[c] + done, channels[c] + done + count);
        }
        done += count;
        if (pending_[0].size() == kMargin + kSpan + kMargin) Dispatch(kSpan);
    }
}

// Hands the next worker `own` samples with their margins, and keeps what
// the next span needs: its margin before, and its own samples so far.
void TruePeakMeter::Dispatch(std::size_t own)
{
    workers_[next_]->thread.Add(pending_[0].data(), channels_ == 2 ? pending_[1].data() : nullptr,
                                kMargin + own + kMargin);
    next_ = (next_ + 1) % workers_.size();
    for (unsigned c = 0; c < channels_; ++c) pending_[c].erase(pending_[c].begin(), pending_[c].begin() + own);
}

double TruePeakMeter::Peak()
{
    if (!finished_) {
        finished_ = true;
        // Silence after the signal, as before it.
        const std::size_t own = pending_[0].size() - kMargin;
        for (unsigned c = 0; c < channels_; ++c) pending_[c].resize(kMargin + own + kMargin, 0.0f);
        // At most a span and a margin are left: one span or two.
        std::size_t left = own;
        if (left > kSpan) {
            Dispatch(kSpan);
            left -= kSpan;
        }
        if (left > 0) Dispatch(left);
    }
    double peak = 0.0;
    for (unsigned c = 0; c < channels_; ++c) {
        const TruePeakScan::Best* best = nullptr;
        for (const auto& worker : workers_) {
            worker->thread.Drain();
            best = best == nullptr ? &worker->best[c] : &TruePeakScan::Best::Larger(*best, worker->best[c]);
        }
        peak = std::max(peak, TruePeakScan::Refined(*best));
    }
    return peak;
}

} // namespace sorvanta::host::analysis
