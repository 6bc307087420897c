#include "host/analysis/k_weighted_energy.h"

#include "dsp/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(SORVANTA_CPUID)
#include <immintrin.h>
#endif

namespace sorvanta::host::analysis {
namespace {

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

#if defined(SORVANTA_CPUID)
// Two signals' pairs of lanes as one register, and back.
__attribute__((target("avx"))) inline __m256d Joined(const std::array<double, 2>& low,
                                                     const std::array<double, 2>& high)
{
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(low.data())), _mm_loadu_pd(high.data()), 1);
}

__attribute__((target("avx"))) inline void Split(__m256d v, std::array<double, 2>& low, std::array<double, 2>& high)
{
    _mm_storeu_pd(low.data(), _mm256_castpd256_pd128(v));
    _mm_storeu_pd(high.data(), _mm256_extractf128_pd(v, 1));
}
#endif

} // namespace

KWeightedEnergy::KWeightedEnergy(int sampleRate)
    : sampleRate_(sampleRate),
      filter_(KWeighting(sampleRate)),
      weighable_(sampleRate >= kLowestRate),
      stepFrames_(StepFrames(sampleRate)),
      gate_(stepFrames_)
{
}

void KWeightedEnergy::Add(const double* first, const double* second, std::size_t frames)
{
    if (!weighable_) return;
    const FlushDenormals flushing;
    for (std::size_t i = 0; i < frames;) {
        const std::size_t run = RunInStep(frames - i);
        FilterRun(*this, first + i, second != nullptr ? second + i : nullptr, run);
        Advance(run);
        i += run;
    }
}

void KWeightedEnergy::AddSideBySide(KWeightedEnergy& a, const double* aFirst, const double* aSecond,
                                    KWeightedEnergy& b, const double* bFirst, const double* bSecond,
                                    std::size_t frames)
{
#if defined(SORVANTA_CPUID)
    if (ProcessorHasAvx() && a.weighable_ && a.sampleRate_ == b.sampleRate_) {
        const FlushDenormals flushing;
        for (std::size_t i = 0; i < frames;) {
            const std::size_t run = b.RunInStep(a.RunInStep(frames - i));
            FilterRunSideBySide(a, aFirst + i, aSecond != nullptr ? aSecond + i : nullptr, b, bFirst + i,
                                bSecond != nullptr ? bSecond + i : nullptr, run);
            a.Advance(run);
            b.Advance(run);
            i += run;
        }
        return;
    }
#endif
    a.Add(aFirst, aSecond, frames);
    b.Add(bFirst, bSecond, frames);
}

std::optional<double> KWeightedEnergy::Integrated() const
{
    if (!weighable_) return std::nullopt;
    return gate_.Integrated();
}

void KWeightedEnergy::Advance(std::size_t frames)
{
    inStep_ += frames;
    if (inStep_ < stepFrames_) return;
    gate_.AddStep(stepEnergy_[0] + stepEnergy_[1]);
    stepEnergy_ = {};
    inStep_ = 0;
}

#if defined(__SSE2__)
// Both channels in the two lanes of one register: the filter is a chain of
// dependent operations, so the second channel costs nothing more.
void KWeightedEnergy::FilterRun(KWeightedEnergy& e, const double* first, const double* second, std::size_t frames)
{
    const auto splat = [](double v) { return _mm_set1_pd(v); };
    const Biquad& s = e.filter_[0];
    const Biquad& h = e.filter_[1];
    const __m128d sb0 = splat(s.b0), sb1 = splat(s.b1), sb2 = splat(s.b2), sa1 = splat(s.a1), sa2 = splat(s.a2);
    const __m128d hb0 = splat(h.b0), hb1 = splat(h.b1), hb2 = splat(h.b2), ha1 = splat(h.a1), ha2 = splat(h.a2);
    __m128d s1 = _mm_loadu_pd(e.shelf_[0].data()), s2 = _mm_loadu_pd(e.shelf_[1].data());
    __m128d h1 = _mm_loadu_pd(e.highPass_[0].data()), h2 = _mm_loadu_pd(e.highPass_[1].data());
    __m128d sum = _mm_loadu_pd(e.stepEnergy_.data());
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
    _mm_storeu_pd(e.shelf_[0].data(), s1);
    _mm_storeu_pd(e.shelf_[1].data(), s2);
    _mm_storeu_pd(e.highPass_[0].data(), h1);
    _mm_storeu_pd(e.highPass_[1].data(), h2);
    _mm_storeu_pd(e.stepEnergy_.data(), sum);
}
#else
void KWeightedEnergy::FilterRun(KWeightedEnergy& e, const double* first, const double* second, std::size_t frames)
{
    for (int c = 0; c < 2; ++c) {
        const double* x = c == 0 ? first : second;
        if (x == nullptr) continue;
        for (std::size_t i = 0; i < frames; ++i) {
            const double u = Filter(e.filter_[0], x[i], e.shelf_[0][c], e.shelf_[1][c]);
            const double y = Filter(e.filter_[1], u, e.highPass_[0][c], e.highPass_[1][c]);
            e.stepEnergy_[c] += y * y;
        }
    }
}
#endif

#if defined(SORVANTA_CPUID)
// FilterRun's operations, lane for lane, on `a`'s channels in the low half
// and `b`'s in the high half. Without fused multiply-adds: those would
// round differently.
__attribute__((target("avx"))) void KWeightedEnergy::FilterRunSideBySide(KWeightedEnergy& a, const double* aFirst,
                                                                         const double* aSecond, KWeightedEnergy& b,
                                                                         const double* bFirst, const double* bSecond,
                                                                         std::size_t frames)
{
    const Biquad& s = a.filter_[0];
    const Biquad& h = a.filter_[1];
    const __m256d sb0 = _mm256_set1_pd(s.b0), sb1 = _mm256_set1_pd(s.b1), sb2 = _mm256_set1_pd(s.b2),
                  sa1 = _mm256_set1_pd(s.a1), sa2 = _mm256_set1_pd(s.a2);
    const __m256d hb0 = _mm256_set1_pd(h.b0), hb1 = _mm256_set1_pd(h.b1), hb2 = _mm256_set1_pd(h.b2),
                  ha1 = _mm256_set1_pd(h.a1), ha2 = _mm256_set1_pd(h.a2);
    __m256d s1 = Joined(a.shelf_[0], b.shelf_[0]), s2 = Joined(a.shelf_[1], b.shelf_[1]);
    __m256d h1 = Joined(a.highPass_[0], b.highPass_[0]), h2 = Joined(a.highPass_[1], b.highPass_[1]);
    __m256d sum = Joined(a.stepEnergy_, b.stepEnergy_);
    for (std::size_t i = 0; i < frames; ++i) {
        const __m256d x = _mm256_set_pd(bSecond != nullptr ? bSecond[i] : 0.0, bFirst[i],
                                        aSecond != nullptr ? aSecond[i] : 0.0, aFirst[i]);
        const __m256d u = _mm256_add_pd(_mm256_mul_pd(sb0, x), s1);
        s1 = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(sb1, x), s2), _mm256_mul_pd(sa1, u));
        s2 = _mm256_sub_pd(_mm256_mul_pd(sb2, x), _mm256_mul_pd(sa2, u));
        const __m256d y = _mm256_add_pd(_mm256_mul_pd(hb0, u), h1);
        h1 = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(hb1, u), h2), _mm256_mul_pd(ha1, y));
        h2 = _mm256_sub_pd(_mm256_mul_pd(hb2, u), _mm256_mul_pd(ha2, y));
        sum = _mm256_add_pd(sum, _mm256_mul_pd(y, y));
    }
    Split(s1, a.shelf_[0], b.shelf_[0]);
    Split(s2, a.shelf_[1], b.shelf_[1]);
    Split(h1, a.highPass_[0], b.highPass_[0]);
    Split(h2, a.highPass_[1], b.highPass_[1]);
    Split(sum, a.stepEnergy_, b.stepEnergy_);
}
#endif

} // namespace sorvanta::host::analysis
