#include "host/analysis/true_peak_meter.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "dsp/cpu_features.h"
#include "host/analysis/sample_vectors.h"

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

// The spans hold a span and both margins, and at the end a margin more
// of silence.
constexpr std::size_t kPendingSamples = kMargin + kSpan + 2 * kMargin;

#if defined(SORVANTA_CPUID)
__attribute__((target("avx512f"))) void ToFloatsAvx512(const double* from, std::size_t count, float* to)
{
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Doubles8 wide;
        std::memcpy(&wide, from + i, sizeof wide);
        const Floats8 narrow = __builtin_convertvector(wide, Floats8);
        std::memcpy(to + i, &narrow, sizeof narrow);
    }
    for (; i < count; ++i) to[i] = static_cast<float>(from[i]);
}
#endif

// `count` doubles into `to` as floats, each rounded to the nearest: eight
// an instruction where AVX-512 runs, two with SSE2.
void ToFloats(const double* from, std::size_t count, float* to)
{
#if defined(SORVANTA_CPUID)
    if (ProcessorHasFastAvx512()) {
        ToFloatsAvx512(from, count, to);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<float>(from[i]);
}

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

TruePeakMeter::TruePeakMeter(unsigned channels, unsigned workers, bool onThreads)
    : channels_(channels), held_(kMargin)
{
    const unsigned count = !onThreads ? 1 : workers > 0 ? workers : WorkersFor(1);
    for (unsigned i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>(i, count, onThreads));
    // Silence before the signal.
    for (unsigned c = 0; c < channels_; ++c) pending_[c].assign(kPendingSamples, 0.0f);
}

TruePeakMeter::~TruePeakMeter() = default;

void TruePeakMeter::Add(const double* first, const double* second, std::size_t frames)
{
    const double* channels[2] = {first, second != nullptr ? second : first};
    for (std::size_t done = 0; done < frames;) {
        // Own samples up to a span and the margin after it.
        const std::size_t room = kMargin + kSpan + kMargin - held_;
        const std::size_t count = std::min(room, frames - done);
        for (unsigned c = 0; c < channels_; ++c) ToFloats(channels[c] + done, count, pending_[c].data() + held_);
        held_ += count;
        done += count;
        if (held_ == kMargin + kSpan + kMargin) Dispatch(kSpan);
    }
}

// Hands the next worker `own` samples with their margins, and keeps what
// the next span needs: its margin before, and its own samples so far.
void TruePeakMeter::Dispatch(std::size_t own)
{
    workers_[next_]->thread.Add(pending_[0].data(), channels_ == 2 ? pending_[1].data() : nullptr,
                                kMargin + own + kMargin);
    next_ = (next_ + 1) % workers_.size();
    for (unsigned c = 0; c < channels_; ++c) {
        std::copy(pending_[c].begin() + static_cast<std::ptrdiff_t>(own),
                  pending_[c].begin() + static_cast<std::ptrdiff_t>(held_), pending_[c].begin());
    }
    held_ -= own;
}

double TruePeakMeter::Peak()
{
    if (!finished_) {
        finished_ = true;
        // Silence after the signal, as before it.
        const std::size_t own = held_ - kMargin;
        for (unsigned c = 0; c < channels_; ++c) {
            std::fill_n(pending_[c].begin() + static_cast<std::ptrdiff_t>(held_), kMargin, 0.0f);
        }
        held_ += kMargin;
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
