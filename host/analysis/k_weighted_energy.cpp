#include "host/analysis/k_weighted_energy.h"

#include "dsp/cpu_features.h"
#include "host/analysis/sample_vectors.h"

#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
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

// The filter and the step's sum, every lane its own channel, the same
// operations in every lane and on every path: the build keeps
// multiplications and additions apart. `state` is z1 then z2 of the shelf,
// then of the high pass, then the sum, each a register's lanes.
template <class Doubles, class Input>
__attribute__((always_inline)) inline void FilterLanes(const std::array<Biquad, 2>& filter, Doubles (&state)[5],
                                                       std::size_t frames, Input input)
{
    const Biquad& s = filter[0];
    const Biquad& h = filter[1];
    const Doubles sb0 = Doubles{} + s.b0, sb1 = Doubles{} + s.b1, sb2 = Doubles{} + s.b2, sa1 = Doubles{} + s.a1,
                  sa2 = Doubles{} + s.a2;
    const Doubles hb0 = Doubles{} + h.b0, hb1 = Doubles{} + h.b1, hb2 = Doubles{} + h.b2, ha1 = Doubles{} + h.a1,
                  ha2 = Doubles{} + h.a2;
    Doubles s1 = state[0], s2 = state[1], h1 = state[2], h2 = state[3], sum = state[4];
    for (std::size_t i = 0; i < frames; ++i) {
        const Doubles x = input(i);
        const Doubles u = sb0 * x + s1;
        // What does not wait for u first: the chain from one u to the
        // next is then a multiplication and two additions long.
        s1 = (sb1 * x + s2) - sa1 * u;
        s2 = sb2 * x - sa2 * u;
        const Doubles y = hb0 * u + h1;
        h1 = (hb1 * u + h2) - ha1 * y;
        h2 = hb2 * u - ha2 * y;
        sum = sum + y * y;
    }
    state[0] = s1, state[1] = s2, state[2] = h1, state[3] = h2, state[4] = sum;
}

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

// Both channels in the two lanes of one register: the filter is a chain of
// dependent operations, so the second channel costs nothing more.
void KWeightedEnergy::FilterRun(KWeightedEnergy& e, const double* first, const double* second, std::size_t frames)
{
    Doubles2 state[5];
    double* const places[5] = {e.shelf_[0].data(), e.shelf_[1].data(), e.highPass_[0].data(),
                               e.highPass_[1].data(), e.stepEnergy_.data()};
    for (int k = 0; k < 5; ++k) std::memcpy(&state[k], places[k], sizeof state[k]);
    FilterLanes(e.filter_, state, frames, [&](std::size_t i) __attribute__((always_inline)) {
        return Doubles2{first[i], second != nullptr ? second[i] : 0.0};
    });
    for (int k = 0; k < 5; ++k) std::memcpy(places[k], &state[k], sizeof state[k]);
}

#if defined(SORVANTA_CPUID)
// `a`'s channels in the low half of each register, `b`'s in the high half.
// AVX alone, without fused multiply-adds: those would round differently.
__attribute__((target("avx"))) void KWeightedEnergy::FilterRunSideBySide(KWeightedEnergy& a, const double* aFirst,
                                                                         const double* aSecond, KWeightedEnergy& b,
                                                                         const double* bFirst, const double* bSecond,
                                                                         std::size_t frames)
{
    Doubles4 state[5];
    std::array<double, 2>* const aPlaces[5] = {&a.shelf_[0], &a.shelf_[1], &a.highPass_[0], &a.highPass_[1],
                                               &a.stepEnergy_};
    std::array<double, 2>* const bPlaces[5] = {&b.shelf_[0], &b.shelf_[1], &b.highPass_[0], &b.highPass_[1],
                                               &b.stepEnergy_};
    for (int k = 0; k < 5; ++k) {
        const std::array<double, 2>& low = *aPlaces[k];
        const std::array<double, 2>& high = *bPlaces[k];
        state[k] = Doubles4{low[0], low[1], high[0], high[1]};
    }
    FilterLanes(a.filter_, state, frames, [&](std::size_t i) __attribute__((always_inline)) {
        return Doubles4{aFirst[i], aSecond != nullptr ? aSecond[i] : 0.0, bFirst[i],
                        bSecond != nullptr ? bSecond[i] : 0.0};
    });
    for (int k = 0; k < 5; ++k) {
        *aPlaces[k] = {state[k][0], state[k][1]};
        *bPlaces[k] = {state[k][2], state[k][3]};
    }
}
#endif

} // namespace sorvanta::host::analysis
