#include "mix.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SORVANTA_AVX_MIX 1
#endif

// The mix runs once per sample on the processing thread, so its shape is
// chosen for speed, without changing a single bit of any result:
//
// - Every sample reads the three controls itself (another thread may change
//   them at any time). While the readings stay equal, bit for bit, to one
//   prepared reading, samples go through the SIMD unit two or four at a time
//   with that reading broadcast into every lane. Each lane performs exactly
//   the operations of MixSample below, in the same order, in IEEE double
//   arithmetic, so its result is the one MixSample would give for that
//   sample's own reading.
// - A sample whose reading differs from the prepared one, and every sample
//   with Delay 0, goes through MixSample, and its reading becomes the
//   prepared one.
// - Comparing readings is integer work; building vectors from every reading
//   would occupy the floating-point units that the mix itself needs.

namespace sorvanta {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

std::uint64_t Bits(double value) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// One sample's reading of the three controls.
struct Reading {
    std::int32_t delay;
    double dry;
    double ex;
};

// Where the controls live. Kept in locals and passed by value, so the
// compiler knows that no store to the sample arrays can move them.
struct ControlSource {
    const std::atomic<std::int32_t>* delay;
    const std::atomic<double>* dryOut;
    const std::atomic<double>* exVol;

    Reading Read() const noexcept
    {
        return {delay->load(kRelaxed), dryOut->load(kRelaxed), exVol->load(kRelaxed)};
    }
};

// A reading as bits, for comparing readings exactly (0.0 and -0.0 differ).
struct ReadingBits {
    std::int32_t delay;
    std::uint64_t dry;
    std::uint64_t ex;

    explicit ReadingBits(const Reading& v) noexcept : delay(v.delay), dry(Bits(v.dry)), ex(Bits(v.ex)) {}

    // Reads the controls for one sample and tells whether that reading is
    // this one.
    bool ReadAgain(const ControlSource& c) const noexcept
    {
        return c.delay->load(kRelaxed) == delay && Bits(c.dryOut->load(kRelaxed)) == dry &&
               Bits(c.exVol->load(kRelaxed)) == ex;
    }
};

// One sample with its reading; the reference for every faster path.
// Returns whether the mono sum was pushed into `slot`.
inline bool MixSample(double& left, double& right, double& slot, double factor, const Reading& v) noexcept
{
    if (v.delay == 0) {
        // The stereo image, only scaled; the line keeps its contents.
        left = left * v.dry;
        right = right * v.dry;
        return false;
    }
    const double delayed = slot;
    const double mono = (right + left) * 0.5;
    const double plain = mono * v.dry;
    const double mixed = plain * (1.0 - v.ex) + delayed * v.ex;
    slot = factor * delayed + mono;
    if (v.delay > 0) {
        right = mixed;
        left = plain;
    } else {
        left = mixed;
        right = plain;
    }
    return true;
}

#if defined(__SSE2__)
// Mixes samples two at a time from index 0 while both of a pair read
// `prepared`; returns how many were mixed (even, at most `available`).
// Samples and ring slots advance together, so one index serves all three
// arrays.
template <bool kDelayRight>
std::ptrdiff_t MixPairs(double* const left, double* const right, double* const slots, const std::ptrdiff_t available,
                        const double factor, const ControlSource c, const Reading prepared) noexcept
{
    const ReadingBits expected(prepared);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d factors = _mm_set1_pd(factor);
    const __m128d dry = _mm_set1_pd(prepared.dry);
    const __m128d ex = _mm_set1_pd(prepared.ex);
    const __m128d oneMinusEx = _mm_set1_pd(1.0 - prepared.ex);

    std::ptrdiff_t k = 0;
    for (; k + 2 <= available; k += 2) {
        if (!expected.ReadAgain(c) || !expected.ReadAgain(c)) break;
        const __m128d delayed = _mm_loadu_pd(slots + k);
        const __m128d mono = _mm_mul_pd(_mm_add_pd(_mm_loadu_pd(right + k), _mm_loadu_pd(left + k)), half);
        const __m128d plain = _mm_mul_pd(mono, dry);
        const __m128d mixed = _mm_add_pd(_mm_mul_pd(plain, oneMinusEx), _mm_mul_pd(delayed, ex));
        _mm_storeu_pd(slots + k, _mm_add_pd(_mm_mul_pd(factors, delayed), mono));
        _mm_storeu_pd(left + k, kDelayRight ? plain : mixed);
        _mm_storeu_pd(right + k, kDelayRight ? mixed : plain);
    }
    return k;
}
#endif

#if defined(SORVANTA_AVX_MIX)
// The same four at a time, for processors with AVX; chosen at run time, so
// the library still runs on any x86-64.
template <bool kDelayRight>
__attribute__((target("avx"))) std::ptrdiff_t MixQuads(double* const left, double* const right,
                                                       double* const slots, const std::ptrdiff_t available,
                                                       const double factor, const ControlSource c,
                                                       const Reading prepared) noexcept
{
    const ReadingBits expected(prepared);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d factors = _mm256_set1_pd(factor);
    const __m256d dry = _mm256_set1_pd(prepared.dry);
    const __m256d ex = _mm256_set1_pd(prepared.ex);
    const __m256d oneMinusEx = _mm256_set1_pd(1.0 - prepared.ex);

    std::ptrdiff_t k = 0;
    for (; k + 4 <= available; k += 4) {
        if (!expected.ReadAgain(c) || !expected.ReadAgain(c) || !expected.ReadAgain(c) || !expected.ReadAgain(c))
            break;
        const __m256d delayed = _mm256_loadu_pd(slots + k);
        const __m256d mono = _mm256_mul_pd(_mm256_add_pd(_mm256_loadu_pd(right + k), _mm256_loadu_pd(left + k)), half);
        const __m256d plain = _mm256_mul_pd(mono, dry);
        const __m256d mixed = _mm256_add_pd(_mm256_mul_pd(plain, oneMinusEx), _mm256_mul_pd(delayed, ex));
        _mm256_storeu_pd(slots + k, _mm256_add_pd(_mm256_mul_pd(factors, delayed), mono));
        _mm256_storeu_pd(left + k, kDelayRight ? plain : mixed);
        _mm256_storeu_pd(right + k, kDelayRight ? mixed : plain);
    }
    return k;
}

bool ProcessorHasAvx() noexcept
{
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}
#endif

// After a sample mixed with `prepared` (Delay not 0): the samples that
// follow and read the same, as far as samples and slots last.
std::ptrdiff_t MixMatching(double* left, double* right, double* slots, std::ptrdiff_t available, double factor,
                           const ControlSource& c, const Reading& prepared) noexcept
{
    std::ptrdiff_t done = 0;
#if defined(SORVANTA_AVX_MIX)
    if (ProcessorHasAvx()) {
        done = prepared.delay > 0 ? MixQuads<true>(left, right, slots, available, factor, c, prepared)
                                  : MixQuads<false>(left, right, slots, available, factor, c, prepared);
    }
#endif
#if defined(__SSE2__)
    done += prepared.delay > 0
                ? MixPairs<true>(left + done, right + done, slots + done, available - done, factor, c, prepared)
                : MixPairs<false>(left + done, right + done, slots + done, available - done, factor, c, prepared);
#else
    (void)left, (void)right, (void)slots, (void)available, (void)factor, (void)c, (void)prepared;
#endif
    return done;
}

struct RunResult {
    std::uint32_t samples; // mixed
    std::uint32_t pushes;  // ring slots used
};

// Mixes up to `count` samples into at most `slotCount` consecutive ring
// slots, stopping when either runs out.
RunResult MixRun(double* const left, double* const right, const std::uint32_t count, double* const slots,
                 const std::uint32_t slotCount, const double factor, const ControlSource c) noexcept
{
    std::uint32_t i = 0;
    std::uint32_t s = 0;
    while (i < count && s < slotCount) {
        const Reading reading = c.Read();
        s += MixSample(left[i], right[i], slots[s], factor, reading) ? 1 : 0;
        ++i;
        if (reading.delay == 0) continue;
        const auto available = static_cast<std::ptrdiff_t>(std::min(count - i, slotCount - s));
        const auto matched = static_cast<std::uint32_t>(
            MixMatching(left + i, right + i, slots + s, available, factor, c, reading));
        i += matched;
        s += matched;
    }
    return {i, s};
}

} // namespace

void MixStereo(double* left, double* right, std::uint32_t n, const MixControls& controls, DelayLine& line) noexcept
{
    const ControlSource source{&controls.delay, &controls.dryOut, &controls.exVol};
    std::uint32_t done = 0;

    if (line.Empty()) {
        // A line that was never sized (no stream opened) delays by nothing
        // and keeps nothing: it reads 0.0 and ignores pushes.
        while (done < n) {
            double nothing = 0.0;
            done += MixRun(left + done, right + done, n - done, &nothing, 1, 0.0, source).samples;
        }
        return;
    }

    // The ring is walked in runs that end where its storage wraps, so the
    // per-sample work needs no wrap check.
    while (done < n) {
        const RunResult run =
            MixRun(left + done, right + done, n - done, line.RunStart(), line.RunLength(), line.Factor(), source);
        line.Advance(run.pushes);
        done += run.samples;
    }
}

} // namespace sorvanta
