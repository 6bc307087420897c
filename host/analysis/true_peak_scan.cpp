#include "host/analysis/true_peak_scan.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "dsp/cpu_features.h"
#include "host/analysis/sample_vectors.h"

namespace sorvanta::host::analysis {
namespace {

constexpr int kPhases = TruePeakScan::kPhases;
constexpr int kTaps = TruePeakScan::kTaps;
constexpr int kHalf = kTaps / 2;
// The window's shape: about 55 dB of stop band (images that far down move
// no peak), traded for a narrow transition around half the rate: with 64
// taps the pass band reaches about 21 kHz at 44.1 kHz. Clipped material
// has much of its overshoot up there.
constexpr double kKaiserBeta = 5.0;
constexpr double kPi = 3.14159265358979323846;

double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 64 && term > 1e-17 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The interpolator at `t` samples from its centre: a sinc that passes up to
// half the sample rate, under a Kaiser window reaching kHalf samples.
double Kernel(double t)
{
    if (std::fabs(t) >= kHalf) return 0.0;
    const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
    const double r = t / kHalf;
    // The window's scale, once: the refinement of each peak asks for a
    // thousand values.
    static const double scale = BesselI0(kKaiserBeta);
    return sinc * BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / scale;
}

// The centre taps, the kCentre nearest the point interpolated, give a
// cheap first look: what the other taps can add is at most the sum of
// their magnitudes times the largest sample they reach (`outer`). The
// kNarrowCentre nearest give a cheaper and looser one before it.
constexpr int kCentre = 16;
constexpr int kFirstCentre = kHalf - kCentre / 2;
constexpr int kNarrowCentre = 8;
constexpr int kFirstNarrow = kHalf - kNarrowCentre / 2;

// `x` rounded to the nearest bfloat16 (the upper half of a float), ties to
// even; `x` finite.
std::uint16_t Bfloat16(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits += 0x7FFFu + ((bits >> 16) & 1u);
    return static_cast<std::uint16_t>(bits >> 16);
}

// Phase p's coefficients: coefficient i weighs sample n - kHalf + 1 + i in
// the value at n + p / kPhases. Each phase sums to 1, so that a constant
// signal reads as itself.
struct Coefficients {
    float phase[kPhases][kTaps];
    float outer[kPhases];
    float outerOfNarrow[kPhases];
    // The narrow centre's coefficients as pairs of bfloat16 (the first in
    // the low half), and what the rest of a phase, with the error of sums
    // made of them, can add to such a sum, at most over the phases.
    std::uint32_t narrowPairs[kPhases][kNarrowCentre / 2];
    float outerOfRoughNarrow;  // the largest over the phases
    // No value of any phase exceeds the largest sample its taps reach
    // times this: the largest sum of a phase's magnitudes, and at least 1
    // for phase 0, the sample itself.
    float gain;

    Coefficients()
    {
        double largestSum = 1.0;
        outerOfRoughNarrow = 0.0f;
        for (int p = 0; p < kPhases; ++p) {
            double c[kTaps], sum = 0.0;
            for (int i = 0; i < kTaps; ++i) sum += c[i] = Kernel(static_cast<double>(p) / kPhases + kHalf - 1 - i);
            double rest = 0.0, restOfNarrow = 0.0, inNarrow = 0.0, all = 0.0;
            for (int i = 0; i < kTaps; ++i) {
                phase[p][i] = static_cast<float>(c[i] / sum);
                all += std::fabs(phase[p][i]);
                if (i < kFirstCentre || i >= kFirstCentre + kCentre) rest += std::fabs(phase[p][i]);
                if (i < kFirstNarrow || i >= kFirstNarrow + kNarrowCentre) {
                    restOfNarrow += std::fabs(phase[p][i]);
                } else {
                    inNarrow += std::fabs(phase[p][i]);
                }
            }
            // Rounding in single precision moves a sum of kTaps products
            // by far less than this margin.
            outer[p] = static_cast<float>(rest + 1e-3);
            outerOfNarrow[p] = static_cast<float>(restOfNarrow + 1e-3);
            // Samples cut to bfloat16 are off by less than 2^-7 of
            // themselves and coefficients rounded to it by at most 2^-8;
            // each product of two is exact in single precision, and the
            // eight sums' roundings add some 2^-21: 2^-6 of the narrow
            // centre's magnitudes covers that with a third to spare.
            outerOfRoughNarrow =
                std::fmax(outerOfRoughNarrow, static_cast<float>(restOfNarrow + 1e-3 + inNarrow / 64.0));
            for (int q = 0; q < kNarrowCentre / 2; ++q) {
                const int i = kFirstNarrow + 2 * q;
                const std::uint32_t next = Bfloat16(phase[p][i + 1]);
                narrowPairs[p][q] = Bfloat16(phase[p][i]) | (next << 16);
            }
            largestSum = std::fmax(largestSum, all);
        }
        gain = static_cast<float>(largestSum + 1e-3);
    }
};

const Coefficients& Table()
{
    static const Coefficients table;
    return table;
}

// Eight floats (Floats8), one AVX register, two SSE ones on a processor
// without AVX; or sixteen (Floats16), one AVX-512 register, which halves
// the instructions of the scan per sample.

template <class Floats>
constexpr int LanesOf = static_cast<int>(sizeof(Floats) / sizeof(float));

template <class Floats>
__attribute__((always_inline)) inline Floats Load(const float* at)
{
    Floats v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <class Floats>
__attribute__((always_inline)) inline Floats Magnitude(Floats v)
{
    typedef int Ints __attribute__((vector_size(sizeof(Floats))));
    Ints bits;
    std::memcpy(&bits, &v, sizeof v);
    bits &= 0x7FFFFFFF;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

template <class Floats>
__attribute__((always_inline)) inline Floats Max(Floats a, Floats b)
{
    return a > b ? a : b;
}

// One value from all lanes by `combine`, taken by halves: a few shuffles
// where a loop over the lanes made one chain of dependent instructions
// through all of them.
template <std::size_t kFrom, class Vector, std::size_t... kLane>
__attribute__((always_inline)) inline auto Half(Vector v, std::index_sequence<kLane...>)
{
    return __builtin_shufflevector(v, v, (kFrom + kLane)...);
}

template <class Vector, class Combine>
__attribute__((always_inline)) inline auto Fold(Vector v, Combine combine)
{
    constexpr std::size_t kLanes = sizeof(Vector) / sizeof(v[0]);
    if constexpr (kLanes == 1) {
        return v[0];
    } else {
        constexpr auto kHalf = std::make_index_sequence<kLanes / 2>{};
        return Fold(combine(Half<0>(v, kHalf), Half<kLanes / 2>(v, kHalf)), combine);
    }
}

// The largest of magnitudes (each at least 0, or NaN), a NaN counting as 0:
// every lane then compares, so the order of the halves does not matter.
template <class Floats>
__attribute__((always_inline)) inline float LargestMagnitude(Floats magnitudes)
{
    const auto larger = [](auto a, auto b) __attribute__((always_inline)) { return Max(a, b); };
    return Fold(magnitudes > Floats{} ? magnitudes : Floats{}, larger);
}

// Whether any lane of a comparison's result is set.
template <class Mask>
__attribute__((always_inline)) inline bool AnyLane(Mask lanes)
{
    const auto either = [](auto a, auto b) __attribute__((always_inline)) { return a | b; };
    return Fold(lanes, either) != 0;
}

// A few AVX-512 instructions the scan writes in assembly, so that it needs
// no wider instruction set than the function it is inlined into. GCC
// checks their operands there; Clang checks them in the scan's own
// template, built for no instruction set in particular, and refuses them:
// with Clang the generic forms stand in, and the rough first look is left
// out.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define SORVANTA_SCAN_ASSEMBLY 1
#endif

// Whether any lane of `values` reaches `floor` (`strictly`: exceeds it);
// NaN lanes do not. Sixteen lanes compare into a mask register, which one
// instruction tests, where the generic form spreads the comparison over a
// vector and folds it.
template <bool kStrictly = false, class Floats>
__attribute__((always_inline)) inline bool AnyReaches(Floats values, Floats floor)
{
#if defined(SORVANTA_SCAN_ASSEMBLY)
    if constexpr (sizeof(Floats) == 64) {
        bool any;
        if constexpr (kStrictly) {
            __asm__("vcmpps $0x1e, %[f], %[v], %%k1\n\tkortestw %%k1, %%k1"
                    : "=@ccnz"(any) : [v] "v"(values), [f] "v"(floor) : "k1");
        } else {
            __asm__("vcmpps $0x1d, %[f], %[v], %%k1\n\tkortestw %%k1, %%k1"
                    : "=@ccnz"(any) : [v] "v"(values), [f] "v"(floor) : "k1");
        }
        return any;
    }
#endif
    if constexpr (kStrictly) {
        return AnyLane(values > floor);
    } else {
        return AnyLane(values >= floor);
    }
}

// The block of kLanes outputs starting at `j` whose largest value beats
// `best`: found again one value at a time, in order, from the same sums.
template <class Floats>
__attribute__((always_inline)) inline void RecordBest(const float* samples, std::size_t j, std::uint64_t first,
                                                      const Floats (&values)[kPhases], TruePeakScan::Best& best)
{
    for (int lane = 0; lane < LanesOf<Floats>; ++lane) {
        for (int p = 0; p < kPhases; ++p) {
            const float value = values[p][lane];
            if (!(value > best.value)) continue;
            best.value = value;
            best.position = (first + j + lane) * kPhases + p;
            std::memcpy(best.window.data(), samples + j + lane + 1, sizeof best.window);
        }
    }
}

#if defined(SORVANTA_SCAN_ASSEMBLY)
// Adds to each lane of `sums` the dot product of its pair of bfloat16 in
// `pairs` with the pair `coefficients`. In assembly, so that the scan
// needs no wider instruction set than the one its caller is built for;
// only ever run where the processor has it (ProcessorHasAvx512Bf16).
template <class Floats, class Words>
__attribute__((always_inline)) inline void AddPairProducts(Floats& sums, Words pairs, const std::uint32_t& coefficients)
{
    static_assert(sizeof(Floats) == 64, "sixteen lanes: one AVX-512 register");
    __asm__("vdpbf16ps %[c]%{1to16%}, %[x], %[sums]" : [sums] "+v"(sums) : [x] "v"(pairs), [c] "m"(coefficients));
}

// Below this the rough sums could lose samples that bfloat16 flushes to
// zero by more than their margin; such quiet blocks take the exact look.
constexpr float kRoughFloor = 1e-30f;
#endif

// The sums run in the same order in every lane and on every path, so every
// path gives the same values; the build keeps multiplications and
// additions apart. The bounds, the rough ones too, only decide which
// blocks need no sums. `kRough`: with the rough first look.
template <class Floats, bool kRough = false>
__attribute__((always_inline)) inline void ScanBlocks(const float* samples, std::size_t blocks,
                                                      std::uint64_t first, TruePeakScan::Best& best)
{
    constexpr int kLanes = LanesOf<Floats>;
    const Coefficients& table = Table();
    Floats bestSoFar = Floats{} + best.value;
    // The magnitudes of the kReach vectors of samples that a block's taps
    // reach, from its first on. The next block's are the same but for one
    // at each end: each block loads only its last.
    constexpr int kReach = (kTaps + kLanes - 1 + kLanes - 1) / kLanes;
    Floats reached[kReach];
    for (int k = 0; k + 1 < kReach; ++k) reached[k + 1] = Magnitude(Load<Floats>(samples + 2 + k * kLanes));
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t j = b * kLanes;
        // Most of a signal lies well below its peak: where even the bound
        // cannot beat the best so far, the full sums are not needed. The
        // values skipped are below the best, so the peak, and where it
        // lies, are those of a full scan.
        for (int k = 0; k + 1 < kReach; ++k) reached[k] = reached[k + 1];
        reached[kReach - 1] = Magnitude(Load<Floats>(samples + j + 2 + (kReach - 1) * kLanes));
        Floats reach = reached[0];
        for (int k = 1; k < kReach; ++k) reach = Max(reach, reached[k]);
        // Most blocks of a signal lie far enough below its peak that even
        // the cruder bound, from their largest sample alone, cannot beat
        // it. Sixteen lanes are tested before they are folded, into a mask
        // (scaling each by the gain keeps their order, so the answer is the
        // same); eight fold first, as cheaply as they would compare.
        if constexpr (sizeof(Floats) == 64) {
            if (!AnyReaches(reach * table.gain, bestSoFar)) continue;
        }
        const float largestSample = LargestMagnitude(reach);
        if constexpr (sizeof(Floats) != 64) {
            if (largestSample * table.gain < best.value) continue;
        }
        Floats bound = Floats{} + largestSample;
#if defined(SORVANTA_SCAN_ASSEMBLY)
        if constexpr (kRough) {
            // The narrow centre's sums again, roughly: in pairs of
            // bfloat16, two products an instruction, with what they may be
            // off by counted as part of the rest. The exact ones follow
            // only where these cannot rule the block out.
            if (largestSample > kRoughFloor) {
                typedef std::uint32_t Words __attribute__((vector_size(sizeof(Floats))));
                Floats rough[kPhases - 1] = {};
                for (int q = 0; q < kNarrowCentre / 2; ++q) {
                    const int i = kFirstNarrow + 2 * q;
                    Words low, high;
                    const Floats x = Load<Floats>(samples + j + 2 + i), next = Load<Floats>(samples + j + 3 + i);
                    std::memcpy(&low, &x, sizeof low);
                    std::memcpy(&high, &next, sizeof high);
                    // Each sample and the next, cut to their upper halves.
                    const Words pairs = (high & 0xFFFF0000u) | (low >> 16);
                    for (int p = 1; p < kPhases; ++p) {
                        AddPairProducts(rough[p - 1], pairs, table.narrowPairs[p][q]);
                    }
                }
                // One outer part for every phase, the largest: a looser
                // bound, but half the work of one a phase.
                Floats largestRough = Magnitude(rough[0]);
                for (int p = 2; p < kPhases; ++p) largestRough = Max(largestRough, Magnitude(rough[p - 1]));
                const Floats roughBound = Max(bound, largestRough + table.outerOfRoughNarrow * largestSample);
                if (!AnyReaches(roughBound, bestSoFar)) continue;
            }
        }
#endif
        {
            // The narrow centre's sums first; the rest of the centre is
            // added to them only where they cannot rule the block out.
            Floats centre[kPhases - 1] = {};
            const auto add = [&](int from, int to) __attribute__((always_inline)) {
                for (int i = from; i < to; ++i) {
                    const Floats x = Load<Floats>(samples + j + 2 + i);
                    for (int p = 1; p < kPhases; ++p) centre[p - 1] += table.phase[p][i] * x;
                }
            };
            add(kFirstNarrow, kFirstNarrow + kNarrowCentre);
            Floats narrowBound = bound;
            for (int p = 1; p < kPhases; ++p) {
                narrowBound = Max(narrowBound, Magnitude(centre[p - 1]) + table.outerOfNarrow[p] * largestSample);
            }
            if (!AnyReaches(narrowBound, bestSoFar)) continue;
            add(kFirstCentre, kFirstNarrow);
            add(kFirstNarrow + kNarrowCentre, kFirstCentre + kCentre);
            for (int p = 1; p < kPhases; ++p) bound = Max(bound, Magnitude(centre[p - 1]) + table.outer[p] * largestSample);
        }
        if (!AnyReaches(bound, bestSoFar)) continue;

        Floats values[kPhases];
        values[0] = Magnitude(Load<Floats>(samples + j + TruePeakScan::kMargin));
        Floats sums[kPhases - 1] = {};
        for (int i = 0; i < kTaps; ++i) {
            const Floats x = Load<Floats>(samples + j + 2 + i);
            for (int p = 1; p < kPhases; ++p) sums[p - 1] += table.phase[p][i] * x;
        }
        Floats largest = values[0];
        for (int p = 1; p < kPhases; ++p) {
            values[p] = Magnitude(sums[p - 1]);
            largest = Max(largest, values[p]);
        }
        if (!AnyReaches<true>(largest, bestSoFar)) continue;
        RecordBest(samples, j, first, values, best);
        bestSoFar = Floats{} + best.value;
    }
}

// The whole blocks of `count` samples; returns how many samples they hold.
template <class Floats, bool kRough = false>
__attribute__((always_inline)) inline std::size_t ScanWholeBlocks(const float* samples, std::size_t count,
                                                                  std::uint64_t first, TruePeakScan::Best& best)
{
    const std::size_t blocks = count / LanesOf<Floats>;
    ScanBlocks<Floats, kRough>(samples, blocks, first, best);
    return blocks * LanesOf<Floats>;
}

__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) std::size_t ScanAvx512(
    const float* samples, std::size_t count, std::uint64_t first, TruePeakScan::Best& best)
{
    return ScanWholeBlocks<Floats16>(samples, count, first, best);
}

#if defined(SORVANTA_SCAN_ASSEMBLY)
// The same, with the rough first look at the narrow centre.
__attribute__((target("avx512f,avx512dq,avx512bw,avx512vl"))) std::size_t ScanAvx512Bf16(
    const float* samples, std::size_t count, std::uint64_t first, TruePeakScan::Best& best)
{
    return ScanWholeBlocks<Floats16, true>(samples, count, first, best);
}
#endif

__attribute__((target("avx"))) std::size_t ScanAvx(const float* samples, std::size_t count, std::uint64_t first,
                                                   TruePeakScan::Best& best)
{
    return ScanWholeBlocks<Floats8>(samples, count, first, best);
}

std::size_t ScanPlain(const float* samples, std::size_t count, std::uint64_t first, TruePeakScan::Best& best)
{
    return ScanWholeBlocks<Floats8>(samples, count, first, best);
}

// The whole blocks, in the widest form this processor runs.
std::size_t ScanWidest(const float* samples, std::size_t count, std::uint64_t first, TruePeakScan::Best& best)
{
#if defined(SORVANTA_SCAN_ASSEMBLY)
    if (ProcessorHasAvx512Bf16()) return ScanAvx512Bf16(samples, count, first, best);
#endif
    if (ProcessorHasFastAvx512()) return ScanAvx512(samples, count, first, best);
    if (ProcessorHasAvx()) return ScanAvx(samples, count, first, best);
    return ScanPlain(samples, count, first, best);
}

} // namespace

const TruePeakScan::Best& TruePeakScan::Best::Larger(const Best& a, const Best& b)
{
    if (a.value != b.value) return a.value > b.value ? a : b;
    return a.position <= b.position ? a : b;
}

void TruePeakScan::Scan(const float* samples, std::size_t count, std::uint64_t first, Best& best)
{
    const std::size_t scanned = ScanWidest(samples, count, first, best);

    // The last few one at a time, each sum in the order of a lane's.
    const Coefficients& table = Table();
    for (std::size_t j = scanned; j < count; ++j) {
        for (int p = 0; p < kPhases; ++p) {
            float sum = 0.0f;
            if (p == 0) {
                sum = samples[j + kMargin];
            } else {
                for (int i = 0; i < kTaps; ++i) sum += table.phase[p][i] * samples[j + 2 + i];
            }
            const float value = std::fabs(sum);
            if (!(value > best.value)) continue;
            best.value = value;
            best.position = (first + j) * kPhases + p;
            std::memcpy(best.window.data(), samples + j + 1, sizeof best.window);
        }
    }
}

double TruePeakScan::Refined(const Best& best)
{
    if (best.value < 0.0f) return 0.0;
    // window[q] is sample n - kHalf + q.
    const double centre = static_cast<double>(best.position % kPhases) / kPhases;
    double peak = best.value;
    constexpr int kSteps = 8;  // between two oversampled values
    for (int d = -kSteps + 1; d < kSteps; ++d) {
        const double at = centre + static_cast<double>(d) / (kSteps * kPhases);  // from sample n
        double sum = 0.0, weight = 0.0;
        for (int q = 0; q < kTaps + 2; ++q) {
            const double k = Kernel(at - (q - kHalf));
            sum += k * best.window[static_cast<std::size_t>(q)];
            weight += k;
        }
        peak = std::fmax(peak, std::fabs(sum / weight));
    }
    return peak;
}

} // namespace sorvanta::host::analysis
