// The true peak of a mono or stereo signal, measured beside the stream on
// several threads: the signal is cut into spans that carry the neighbours
// the interpolator reaches, and the spans go round the workers in turn.
// Each oversampled value depends only on the samples, not on the span it
// fell in, so the peak is the same for any number of workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/pipeline/block_worker.h"
#include "host/analysis/true_peak_scan.h"

namespace sorvanta::host::analysis {

class TruePeakMeter {
public:
    // `channels` 1 or 2, on `workers` threads (0: WorkersFor(1)), or
    // without `onThreads` in line on the caller's. Throws
    // std::system_error when no thread can be started.
    explicit TruePeakMeter(unsigned channels, unsigned workers = 0, bool onThreads = true);
    ~TruePeakMeter();
    TruePeakMeter(const TruePeakMeter&) = delete;
    TruePeakMeter& operator=(const TruePeakMeter&) = delete;

    // `second` is ignored for one channel; null for two means the same as
    // `first`. Waits while the workers are behind.
    void Add(const double* first, const double* second, std::size_t frames);

    // The largest over the channels, linear; 0 for an empty signal. Ends
    // the signal: nothing may be added after.
    double Peak();

    // How many workers a meter gets on this machine while `streams`
    // streams (the jobs of a batch) are measured at once.
    static unsigned WorkersFor(unsigned streams);

private:
    struct Worker;

    void Dispatch(std::size_t own);

    unsigned channels_;
    // Per channel: kMargin samples before the next span's own, then its own
    // samples so far, in the single precision the scan works in: converted
    // as they are copied, they cross to the workers in half the bytes.
    // Fixed in size; held_ of them are in use, in each channel's.
    std::vector<float> pending_[2];
    std::size_t held_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::size_t next_ = 0;
    bool finished_ = false;
};

} // namespace sorvanta::host::analysis
