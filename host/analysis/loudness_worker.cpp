#include "host/analysis/loudness_worker.h"


#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvanta::host::analysis {
namespace {

// Frames per buffer, and buffers per worker: enough to ride out a stall of
// either side, little enough to be nothing next to the file.
constexpr std::size_t kBufferFrames = 8192;
constexpr std::size_t kBuffers = 8;

// The shelf's design needs its corner (1.68 kHz) below half the rate.
constexpr int kLowestRate = 3400;

std::size_t StepFrames(int sampleRate)
{
    // 100 ms, rounded to the nearest frame.
    return static_cast<std::size_t>((sampleRate + 5) / 10);
}

[[maybe_unused]] inline double Filter(const Biquad& f, double x, double& z1, double& z2)
{
    const double y = f.b0 * x + z1;
    z1 = (f.b1 * x + z2) - f.a1 * y;
    z2 = f.b2 * x - f.a2 * y;
    return y;
}

// Flushes denormals to zero while it lives: a filter ringing out into
// silence would otherwise crawl through them at a hundred times the cost.
class FlushDenormals {
public:
#if defined(__SSE__)
    FlushDenormals() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
#endif
};

} // namespace

LoudnessWorker::LoudnessWorker(unsigned channels, int sampleRate, bool onThread)
    : channels_(channels),
      filter_(KWeighting(sampleRate)),
      weighable_(sampleRate >= kLowestRate),
      stepFrames_(StepFrames(sampleRate)),
      gate_(stepFrames_),
      worker_(kBufferFrames, kBuffers,
              [this](const double* first, const double* second, std::size_t frames) { Measure(first, second, frames); },
              onThread)
{
}

void LoudnessWorker::Add(const double* first, const double* second, std::size_t frames)
{
    worker_.Add(first, channels_ == 2 ? (second != nullptr ? second : first) : nullptr, frames);
}

std::optional<double> LoudnessWorker::Integrated() const
{
    worker_.Drain();
    if (!weighable_) return std::nullopt;
    return gate_.Integrated();
}

// Both channels weigh 1; a mono signal is its one channel.
void LoudnessWorker::Measure(const double* first, const double* second, std::size_t frames)
{
    if (!weighable_) return;
    const FlushDenormals flushing;
    auto energy = stepEnergy_;
    std::size_t inStep = inStep_;
    for (std::size_t i = 0; i < frames;) {
        const std::size_t run = std::min(frames - i, stepFrames_ - inStep);
        FilterRun(first + i, second != nullptr ? second + i : nullptr, run, energy);
        i += run;
        inStep += run;
        if (inStep == stepFrames_) {
            gate_.AddStep(energy[0] + energy[1]);
            energy = {};
            inStep = 0;
        }
    }
    stepEnergy_ = energy;
    inStep_ = inStep;
}

#if defined(__SSE2__)
// Both channels in the two lanes of one register: the filter is a chain of
// dependent operations, so the second channel costs nothing more.
void LoudnessWorker::FilterRun(const double* first, const double* second, std::size_t frames,
                               std::array<double, 2>& energy)
{
    const auto splat = [](double v) { return _mm_set1_pd(v); };
    const Biquad& s = filter_[0];
    const Biquad& h = filter_[1];
    const __m128d sb0 = splat(s.b0), sb1 = splat(s.b1), sb2 = splat(s.b2), sa1 = splat(s.a1), sa2 = splat(s.a2);
    const __m128d hb0 = splat(h.b0), hb1 = splat(h.b1), hb2 = splat(h.b2), ha1 = splat(h.a1), ha2 = splat(h.a2);
    __m128d s1 = _mm_loadu_pd(shelf_[0].data()), s2 = _mm_loadu_pd(shelf_[1].data());
    __m128d h1 = _mm_loadu_pd(highPass_[0].data()), h2 = _mm_loadu_pd(highPass_[1].data());
    // Carried on from the run before, so that the sums do not depend on
    // how the signal was cut into blocks.
    __m128d sum = _mm_loadu_pd(energy.data());
    for (std::size_t i = 0; i < frames; ++i) {
        const __m128d x = _mm_set_pd(second != nullptr ? second[i] : 0.0, first[i]);
        const __m128d u = _mm_add_pd(_mm_mul_pd(sb0, x), s1);
        // What does not wait for u first: the chain from one u to the
        // next is then a multiplication and two additions long.
        s1 = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(sb1, x), s2), _mm_mul_pd(sa1, u));
        s2 = _mm_sub_pd(_mm_mul_pd(sb2, x), _mm_mul_pd(sa2, u));
        const __m128d y = _mm_add_pd(_mm_mul_pd(hb0, u), h1);
        h1 = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(hb1, u), h2), _mm_mul_pd(ha1, y));
        h2 = _mm_sub_pd(_mm_mul_pd(hb2, u), _mm_mul_pd(ha2, y));
        sum = _mm_add_pd(sum, _mm_mul_pd(y, y));
    }
    _mm_storeu_pd(shelf_[0].data(), s1);
    _mm_storeu_pd(shelf_[1].data(), s2);
    _mm_storeu_pd(highPass_[0].data(), h1);
    _mm_storeu_pd(highPass_[1].data(), h2);
    _mm_storeu_pd(energy.data(), sum);
}
#else
void LoudnessWorker::FilterRun(const double* first, const double* second, std::size_t frames,
                               std::array<double, 2>& energy)
{
    for (int c = 0; c < 2; ++c) {
        const double* x = c == 0 ? first : second;
        if (x == nullptr) continue;
        for (std::size_t i = 0; i < frames; ++i) {
            const double u = Filter(filter_[0], x[i], shelf_[0][c], shelf_[1][c]);
            const double y = Filter(filter_[1], u, highPass_[0][c], highPass_[1][c]);
            energy[c] += y * y;
        }
    }
}
#endif

} // namespace sorvanta::host::analysis
