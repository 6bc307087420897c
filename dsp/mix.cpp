#include "dsp/mix.h"
#include "dsp/mix_testing.h"

#include "dsp/cpu_features.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#define SORVANTA_AVX_MIX 1
#endif

// The mix runs once per sample on the processing thread, so its shape is
// chosen for speed, without changing a single bit of any result:
//
// - Every sample reads the three controls itself (another thread may change
//   them at any time). While the readings stay equal, bit for bit, to one
//   prepared reading, samples go through the SIMD unit two or four at a time
//   with that reading broadcast into every lane. One formula, MixLanes,
//   serves one sample and every group width alike, so each lane performs
//   exactly the operations of a single sample, in the same order, in IEEE
//   double arithmetic.
// - Pairs, the widest group without AVX, mix with the levels each sample
//   reads, one lane each, and check only the sign of Delay: where no load
//   reads DryOut and ExVol whole together, checking a reading costs more
//   than using it.
// - Every sample with Delay 0 goes alone through MixSample. A sample whose
//   reading differs from the prepared one reads the controls again, and
//   that reading becomes the prepared one.
// - A group reads all its inputs before it writes, while samples one at a
//   time read and write in turn. The two agree whenever the left and right
//   arrays are the same array or lie at least a group apart; arrays closer
//   than that are mixed one sample at a time.
// - Readings are compared as bits, each control taken with one load of its
//   whole width (DryOut and ExVol in one 16-byte load where they share an
//   aligned block and the processor has AVX, which makes such a load whole).
//   Delay is compared straight from memory with a branch out, so a sample's
//   check costs few instructions besides its loads. With the paired load,
//   the 64-bit build checks each group in the loop that mixes it, so that
//   the loads overlap the vector work.
//   Otherwise samples check their readings first, up to kReadAhead at a
//   time, in a loop of loads and compares alone, and those that
//   matched are then mixed without reading the controls: the 32-bit build
//   has too few registers for both in one loop, and with three loads a
//   sample inside the mixing loop they cost several times what they cost
//   alone.
// - A run of the ring starts with a group, so the rest of it stays in step
//   with the groups.
// - Groups of four need AVX and groups of eight AVX-512 of a generation
//   that runs it at full clock (cpu_features.h), which are looked for at
//   run time on both builds, once per call. Tests can narrow the
//   groups (mix_testing.h), to reach the quads and pairs that processors
//   without them run.

namespace sorvanta {
namespace {

#define SORVANTA_ALWAYS_INLINE inline __attribute__((always_inline))

constexpr auto kRelaxed = std::memory_order_relaxed;

// Whole loads of the controls are single instructions on x86 only when the
// values are naturally aligned.
static_assert(alignof(std::atomic<double>) == 8, "a control must be one aligned 64-bit word");

// ---------------------------------------------------------------------------
// Lanes: one sample, or a group of them in a vector.

#if defined(__SSE2__)
using Pair = double __attribute__((vector_size(16)));
using PairBits = std::uint64_t __attribute__((vector_size(16)));
#endif
#if defined(SORVANTA_AVX_MIX)
using Quad = double __attribute__((vector_size(32)));
using QuadBits = std::uint64_t __attribute__((vector_size(32)));
using Oct = double __attribute__((vector_size(64)));
using OctBits = std::uint64_t __attribute__((vector_size(64)));
#endif

// A group: how many samples are mixed together, in which vector type, and
// the integer vector of the same size for bit masks.
template <class SampleVector, class BitVector, std::ptrdiff_t kSamples>
struct Group {
    using Samples = SampleVector;
    using Bits = BitVector;
    static constexpr std::ptrdiff_t kCount = kSamples;
};

#if defined(__SSE2__)
// A single sample goes in the low lane of a pair, the other lane zero: a
// 32-bit build would otherwise move its bit masks through the stack in
// halves.
using One = Group<Pair, PairBits, 1>;
using Two = Group<Pair, PairBits, 2>;
#else
using One = Group<double, std::uint64_t, 1>;
#endif
#if defined(SORVANTA_AVX_MIX)
using Four = Group<Quad, QuadBits, 4>;
using Eight = Group<Oct, OctBits, 8>;
#endif

// Every lane set to `value`, bits unchanged. Built from an initializer
// list, which the compiler broadcasts in registers.
template <class Vector, class Value>
SORVANTA_ALWAYS_INLINE void Fill(Vector& lanes, Value value) noexcept
{
    constexpr std::size_t kLanes = sizeof(Vector) / sizeof(Value);
    if constexpr (std::is_arithmetic_v<Vector>) {
        lanes = value;
    } else if constexpr (kLanes == 2) {
        lanes = Vector{value, value};
    } else if constexpr (kLanes == 4) {
        lanes = Vector{value, value, value, value};
    } else {
        static_assert(kLanes == 8, "vectors of one, two, four or eight");
        lanes = Vector{value, value, value, value, value, value, value, value};
    }
}

template <class G>
SORVANTA_ALWAYS_INLINE void Load(typename G::Samples& lanes, const double* from) noexcept
{
    if constexpr (sizeof lanes != G::kCount * sizeof(double)) lanes = typename G::Samples{};
    std::memcpy(&lanes, from, G::kCount * sizeof(double));
}

template <class G>
SORVANTA_ALWAYS_INLINE void Store(double* to, const typename G::Samples& lanes) noexcept
{
    std::memcpy(to, &lanes, G::kCount * sizeof(double));
}

// ---------------------------------------------------------------------------
// Readings of the controls.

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

    // Whether DryOut and ExVol fill one aligned 16-byte block, DryOut first.
    bool LevelsPaired() const noexcept
    {
        const auto dry = reinterpret_cast<std::uintptr_t>(dryOut);
        return reinterpret_cast<std::uintptr_t>(exVol) == dry + sizeof(double) && dry % 16 == 0;
    }

    Reading Read() const noexcept
    {
#if defined(__SSE2__)
        // Each level with one load of its whole width straight into a
        // register: the 32-bit compiler moves a relaxed atomic load of a
        // double through the stack in halves and back, and the reload
        // of the two halves as one waited on both stores, once a run.
        double dry;
        double ex;
        asm volatile("movsd %1, %0" : "=x"(dry) : "m"(*dryOut));
        asm volatile("movsd %1, %0" : "=x"(ex) : "m"(*exVol));
        return {delay->load(kRelaxed), dry, ex};
#else
        return {delay->load(kRelaxed), dryOut->load(kRelaxed), exVol->load(kRelaxed)};
#endif
    }
};

#if defined(__SSE2__)
// Readings are compared as bits, DryOut and ExVol in SSE registers: the
// 32-bit build's general-purpose registers would take each 64-bit value as
// two halves, through the stack. Delay is compared in an integer register
// straight from memory.
//
// The compiler makes a relaxed atomic load of a double a movq too, but then
// moves the value through the stack to use it; so the loads are written out
// here, and being volatile they are neither merged with another sample's
// loads nor split, nor moved across each other. DryOut and ExVol land in the
// halves of one register, each taken with one load of its whole width.
SORVANTA_ALWAYS_INLINE __m128i ReadLevels(const ControlSource& c) noexcept
{
    __m128d levelBits;
    asm volatile("movq %1, %0\n\tmovhpd %2, %0" : "=&x"(levelBits) : "m"(*c.dryOut), "m"(*c.exVol));
    return _mm_castpd_si128(levelBits);
}

// The same in VEX form, for code compiled for AVX.
SORVANTA_ALWAYS_INLINE __m128i ReadLevelsVex(const ControlSource& c) noexcept
{
    __m128d levelBits;
    asm volatile("vmovq %1, %0\n\tvmovhpd %2, %0, %0" : "=&x"(levelBits) : "m"(*c.dryOut), "m"(*c.exVol));
    return _mm_castpd_si128(levelBits);
}

// DryOut and ExVol in one load, where they fill an aligned 16-byte block
// (LevelsPaired) and the processor has AVX: both vendors guarantee that
// such a load by vmovdqa is carried out atomically on every processor with
// AVX, so each control in it is read whole. Without AVX neither vendor
// promises anything for the halves of a 16-byte load, and this is not used.
struct PairedLevels {
    alignas(16) double dryAndEx[2];
};

SORVANTA_ALWAYS_INLINE __m128i ReadLevelsPaired(const ControlSource& c) noexcept
{
    __m128i levelBits;
    asm volatile("vmovdqa %1, %0" : "=x"(levelBits) : "m"(*reinterpret_cast<const PairedLevels*>(c.dryOut)));
    return levelBits;
}

// How the controls are loaded for the check below.
enum class ReadForm { kSse, kVex, kPaired };
#else
std::uint64_t Bits(double value) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
#endif

// A reading as bits, for comparing readings exactly (0.0 and -0.0 differ).
class PreparedReading {
public:
    explicit PreparedReading(const Reading& v) noexcept : delay_(v.delay)
    {
#if defined(__SSE2__)
        levels_ = _mm_castpd_si128(_mm_set_pd(v.ex, v.dry));
#else
        dry_ = Bits(v.dry);
        ex_ = Bits(v.ex);
#endif
    }

#if defined(__SSE2__)
    // Whether each of the next `count` samples reads this, each sample
    // reading the controls once, in turn. Each Delay is compared with one
    // instruction that branches out at the first that differs; DryOut and
    // ExVol are gathered without a branch, in two accumulators so that no
    // chain of dependent instructions runs through every sample (with
    // AVX-512 the compiler folds each compare and gathering into one
    // instruction). Few instructions a sample count where the check shares
    // its loop with the mix.
    template <ReadForm kForm>
    SORVANTA_ALWAYS_INLINE bool AllRead(const ControlSource& c, const std::ptrdiff_t count) const noexcept
    {
        const std::int32_t expectedDelay = delay_;
        const __m128i expectedLevels = levels_;
        __m128i levelsDiffer0 = _mm_setzero_si128();
        __m128i levelsDiffer1 = _mm_setzero_si128();
        const auto readLevels = [&c]() noexcept {
            return kForm == ReadForm::kPaired ? ReadLevelsPaired(c)
                   : kForm == ReadForm::kVex  ? ReadLevelsVex(c)
                                              : ReadLevels(c);
        };
        std::ptrdiff_t k = 0;
#if !defined(__clang__)  // a hint for GCC: clang cannot unroll this loop, and warns
#pragma GCC unroll 4
#endif
        for (; k + 2 <= count; k += 2) {
            asm goto("cmpl %0, %1\n\tjne %l[differs]" : : "r"(expectedDelay), "m"(*c.delay) : "cc" : differs);
            const __m128i first = readLevels();
            asm goto("cmpl %0, %1\n\tjne %l[differs]" : : "r"(expectedDelay), "m"(*c.delay) : "cc" : differs);
            const __m128i second = readLevels();
            levelsDiffer0 = levelsDiffer0 | (first ^ expectedLevels);
            levelsDiffer1 = levelsDiffer1 | (second ^ expectedLevels);
        }
        if (k < count) {
            asm goto("cmpl %0, %1\n\tjne %l[differs]" : : "r"(expectedDelay), "m"(*c.delay) : "cc" : differs);
            const __m128i last = readLevels();
            levelsDiffer0 = levelsDiffer0 | (last ^ expectedLevels);
        }
        {
            const __m128i differences = levelsDiffer0 | levelsDiffer1;
            return _mm_movemask_epi8(_mm_cmpeq_epi32(differences, _mm_setzero_si128())) == 0xFFFF;
        }
    differs:
        return false;
    }

    // How many of the next `limit` samples read this, each sample reading
    // the controls once, up to the first that reads something else.
    template <ReadForm kForm>
    SORVANTA_ALWAYS_INLINE std::ptrdiff_t CountMatching(const ControlSource& c, const std::ptrdiff_t limit) const noexcept
    {
        if (AllRead<kForm>(c, limit)) return limit;
        // Rare: the controls changed. Samples read them again, one by one.
        std::ptrdiff_t k = 0;
        while (k < limit && AllRead<kForm>(c, 1)) ++k;
        return k;
    }
#else
    std::ptrdiff_t CountMatching(const ControlSource& c, const std::ptrdiff_t limit) const noexcept
    {
        std::ptrdiff_t k = 0;
        while (k < limit && c.delay->load(kRelaxed) == delay_ && Bits(c.dryOut->load(kRelaxed)) == dry_ &&
               Bits(c.exVol->load(kRelaxed)) == ex_) {
            ++k;
        }
        return k;
    }
#endif

private:
    std::int32_t delay_;
#if defined(__SSE2__)
    __m128i levels_; // dry in the low half, ex in the high half
#else
    std::uint64_t dry_;
    std::uint64_t ex_;
#endif
};

// How many of the next `limit` samples read `expected`, each reading the
// controls once. Out of line, so that the loop's few values stay in
// registers; with AVX in its VEX form, so that no SSE instruction runs
// between AVX ones.
#if defined(__SSE2__)
__attribute__((noinline)) std::ptrdiff_t CountMatchingSse(const PreparedReading& expected, const ControlSource c,
                                                          const std::ptrdiff_t limit) noexcept
{
    return expected.CountMatching<ReadForm::kSse>(c, limit);
}
#if defined(SORVANTA_AVX_MIX)
__attribute__((noinline, target("avx"))) std::ptrdiff_t CountMatchingAvx(const PreparedReading& expected,
                                                                         const ControlSource c,
                                                                         const std::ptrdiff_t limit) noexcept
{
    return expected.CountMatching<ReadForm::kVex>(c, limit);
}

__attribute__((noinline, target("avx"))) std::ptrdiff_t CountMatchingPaired(const PreparedReading& expected,
                                                                            const ControlSource c,
                                                                            const std::ptrdiff_t limit) noexcept
{
    return expected.CountMatching<ReadForm::kPaired>(c, limit);
}

// The same where groups of eight run: with AVX-512 the compiler folds each
// sample's compare and gathering into one instruction.
__attribute__((noinline, target("avx512f,avx512vl"))) std::ptrdiff_t CountMatchingPairedEvex(
    const PreparedReading& expected, const ControlSource c, const std::ptrdiff_t limit) noexcept
{
    return expected.CountMatching<ReadForm::kPaired>(c, limit);
}
#endif
#endif

// Which of those a call of MixStereo uses, chosen once per call.
enum class Reader { kPortable, kAvx, kPairedAvx, kPairedEvex };

std::ptrdiff_t CountMatching(const PreparedReading& expected, const ControlSource& c, const std::ptrdiff_t limit,
                             const Reader reader) noexcept
{
#if defined(SORVANTA_AVX_MIX)
    if (reader == Reader::kPairedEvex) return CountMatchingPairedEvex(expected, c, limit);
    if (reader == Reader::kPairedAvx) return CountMatchingPaired(expected, c, limit);
    if (reader == Reader::kAvx) return CountMatchingAvx(expected, c, limit);
#else
    (void)reader;
#endif
#if defined(__SSE2__)
    return CountMatchingSse(expected, c, limit);
#else
    return expected.CountMatching(c, limit);
#endif
}

// ---------------------------------------------------------------------------
// The mix.

// The line's factor and its write mask (SlotKeepBits). The mask is held as
// the bits of a double, so that the 32-bit build can broadcast it from an
// SSE register instead of from two halves.
struct LineWrite {
    double factor;
    double keep;

    explicit LineWrite(double lineFactor) noexcept : factor(lineFactor)
    {
        const std::uint64_t bits = SlotKeepBits(lineFactor);
        std::memcpy(&keep, &bits, sizeof keep);
    }
};

// A reading and the line's write rule in every lane.
template <class G>
struct Levels {
    using Samples = typename G::Samples;
    Samples half, dry, ex, oneMinusEx, factor;
    typename G::Bits keep;

    SORVANTA_ALWAYS_INLINE Levels(const Reading& v, const LineWrite& line) noexcept
    {
        Fill(half, 0.5);
        Fill(dry, v.dry);
        Fill(ex, v.ex);
        Fill(oneMinusEx, 1.0 - v.ex);
        Fill(factor, line.factor);
        Samples keepBits;
        Fill(keepBits, line.keep);
        std::memcpy(&keep, &keepBits, sizeof keep);
    }
};

// The mix of one sample or of one group, with a nonzero Delay whose sign
// kDelayRight gives. The ring slots advance with the samples.
template <bool kDelayRight, class G>
SORVANTA_ALWAYS_INLINE void MixLanes(double* left, double* right, double* slots, const Levels<G>& k) noexcept
{
    using Samples = typename G::Samples;
    Samples slot;
    Samples l;
    Samples r;
    Load<G>(slot, slots);
    Load<G>(r, right);
    Load<G>(l, left);
    const Samples delayed = slot;
    const Samples mono = (r + l) * k.half;
    const Samples plain = mono * k.dry;
    const Samples mixed = plain * k.oneMinusEx + delayed * k.ex;
    WriteSlot(slot, mono, k.factor, k.keep);
    Store<G>(slots, slot);
    // The delayed channel first, the dry one last: given the same array for
    // both, every path leaves the dry channel in it.
    Store<G>(kDelayRight ? right : left, mixed);
    Store<G>(kDelayRight ? left : right, plain);
}

// One sample with its own reading; returns whether the mono sum was pushed
// into `slot`.
inline bool MixSample(double* left, double* right, double* slot, const LineWrite& line, const Reading& v) noexcept
{
    if (v.delay == 0) {
        // The stereo image, only scaled; the line keeps its contents.
        *left = *left * v.dry;
        *right = *right * v.dry;
        return false;
    }
    const Levels<One> levels(v, line);
    if (v.delay > 0) {
        MixLanes<true>(left, right, slot, levels);
    } else {
        MixLanes<false>(left, right, slot, levels);
    }
    return true;
}

// The widest group that gives the results of one sample at a time for
// these arrays (see above).
std::ptrdiff_t SafeGroupWidth(const double* left, const double* right) noexcept
{
    const auto a = reinterpret_cast<std::uintptr_t>(left);
    const auto b = reinterpret_cast<std::uintptr_t>(right);
    const std::uintptr_t distance = a > b ? a - b : b - a; // bytes
    if (distance == 0) return 8;
    return static_cast<std::ptrdiff_t>(std::min<std::uintptr_t>(distance / sizeof(double), 8));
}

// Mixes groups of samples from index 0, all of which have read `prepared`,
// as far as `available` lasts; returns how many were mixed. Samples and
// ring slots advance together, so one index serves all three arrays.
template <class G, bool kDelayRight>
SORVANTA_ALWAYS_INLINE std::ptrdiff_t MixGroups(double* const left, double* const right, double* const slots,
                                                const std::ptrdiff_t available, const LineWrite& line,
                                                const Reading& prepared) noexcept
{
    constexpr std::ptrdiff_t kWidth = G::kCount;
    const Levels<G> levels(prepared, line);
    std::ptrdiff_t k = 0;
#pragma GCC unroll 2
    for (; k + kWidth <= available; k += kWidth) {
        MixLanes<kDelayRight>(left + k, right + k, slots + k, levels);
    }
    return k;
}

#if defined(SORVANTA_AVX_MIX)
// Four at a time for processors with AVX; chosen at run time, so the
// library still runs on any processor with SSE2.
template <bool kDelayRight>
__attribute__((noinline, target("avx"))) std::ptrdiff_t MixQuads(double* left, double* right, double* slots,
                                                                 std::ptrdiff_t available, const LineWrite& line,
                                                                 const Reading& prepared) noexcept
{
    return MixGroups<Four, kDelayRight>(left, right, slots, available, line, prepared);
}

// Eight at a time for processors with AVX-512.
template <bool kDelayRight>
__attribute__((noinline, target("avx512f"))) std::ptrdiff_t MixOcts(double* left, double* right, double* slots,
                                                                    std::ptrdiff_t available,
                                                                    const LineWrite& line,
                                                                    const Reading& prepared) noexcept
{
    return MixGroups<Eight, kDelayRight>(left, right, slots, available, line, prepared);
}
#endif

#if defined(SORVANTA_AVX_MIX) && defined(__x86_64__)
// Groups that each check their own samples' readings (DryOut and ExVol
// paired) before they are mixed, up to the first group with a sample that
// read something else. The 64-bit build has the registers to do both in
// one loop, and there the loads of the next groups run while the vector
// unit mixes this one instead of in a loop of their own.
template <class G, bool kDelayRight>
SORVANTA_ALWAYS_INLINE std::ptrdiff_t MixGroupsChecked(double* const left, double* const right, double* const slots,
                                                       const std::ptrdiff_t available, const LineWrite& line,
                                                       const ControlSource& c, const Reading& prepared) noexcept
{
    const PreparedReading expected(prepared);
    const Levels<G> levels(prepared, line);
    std::ptrdiff_t k = 0;
    for (; k + G::kCount <= available; k += G::kCount) {
        if (!expected.AllRead<ReadForm::kPaired>(c, G::kCount)) break;
        MixLanes<kDelayRight>(left + k, right + k, slots + k, levels);
    }
    return k;
}

// Four at a time, on processors with AVX.
template <bool kDelayRight>
__attribute__((noinline, target("avx"))) std::ptrdiff_t MixQuadsChecked(double* left, double* right,
                                                                        double* slots, std::ptrdiff_t available,
                                                                        const LineWrite& line, const ControlSource c,
                                                                        const Reading& prepared) noexcept
{
    return MixGroupsChecked<Four, kDelayRight>(left, right, slots, available, line, c, prepared);
}

// Eight at a time, for processors with AVX-512: a group's loads and
// stores of samples go half as often per control reading.
template <bool kDelayRight>
__attribute__((noinline, target("avx512f,avx512vl"))) std::ptrdiff_t MixOctsChecked(
    double* left, double* right, double* slots, std::ptrdiff_t available, const LineWrite& line,
    const ControlSource c, const Reading& prepared) noexcept
{
    return MixGroupsChecked<Eight, kDelayRight>(left, right, slots, available, line, c, prepared);
}
#endif

#if defined(__SSE2__)
// Two at a time, on every processor with SSE2. Out of line like the quads:
// inlined into the caller's loop it reloaded its pointers and constants
// from the stack for every pair.
template <bool kDelayRight>
__attribute__((noinline)) std::ptrdiff_t MixPairs(double* left, double* right, double* slots,
                                                  std::ptrdiff_t available, const LineWrite& line,
                                                  const Reading& prepared) noexcept
{
    return MixGroups<Two, kDelayRight>(left, right, slots, available, line, prepared);
}
#endif

#if defined(__SSE2__)
// Two samples' readings of one level, the first sample's in the low lane:
// two loads of its whole width, in turn, neither merged nor moved (see
// ReadLevels).
SORVANTA_ALWAYS_INLINE Pair ReadForTwo(const std::atomic<double>* level) noexcept
{
    __m128d lanes;
    asm volatile("movq %1, %0\n\tmovhpd %1, %0" : "=&x"(lanes) : "m"(*level));
    return reinterpret_cast<Pair&>(lanes);
}

// Pairs whose samples mix with the levels they read themselves, each lane
// with its own sample's, from index 0 up to the first pair with a sample
// whose Delay does not have the sign kDelayRight stands for (0 included);
// returns how many samples were mixed. Without AVX no single load reads
// both levels whole, so checking each reading against a prepared one
// costs more than using it: this mixes in one loop, with no check of the
// levels at all. Delay is compared straight from memory; its size does
// not matter to the mix (the line's length holds until the stream opens
// again).
template <bool kDelayRight>
__attribute__((noinline)) std::ptrdiff_t MixPairsAsRead(double* left, double* right, double* slots,
                                                        std::ptrdiff_t available, const LineWrite& line,
                                                        const ControlSource c) noexcept
{
    Levels<Two> levels(Reading{}, line);
    Pair one;
    Fill(one, 1.0);
    std::ptrdiff_t k = 0;
    for (; k + 2 <= available; k += 2) {
        if constexpr (kDelayRight) {
            asm goto("cmpl $0, %0\n\tjle %l[signChanged]" : : "m"(*c.delay) : "cc" : signChanged);
            asm goto("cmpl $0, %0\n\tjle %l[signChanged]" : : "m"(*c.delay) : "cc" : signChanged);
        } else {
            asm goto("cmpl $0, %0\n\tjge %l[signChanged]" : : "m"(*c.delay) : "cc" : signChanged);
            asm goto("cmpl $0, %0\n\tjge %l[signChanged]" : : "m"(*c.delay) : "cc" : signChanged);
        }
        levels.dry = ReadForTwo(c.dryOut);
        levels.ex = ReadForTwo(c.exVol);
        levels.oneMinusEx = one - levels.ex;
        MixLanes<kDelayRight>(left + k, right + k, slots + k, levels);
    }
signChanged:
    return k;
}
#endif

// Lowered only by tests, to reach the quads and pairs that processors
// without AVX-512 or AVX run; atomic so that a mix on another thread never
// reads it torn.
std::atomic<std::ptrdiff_t> widestGroupAllowed{8};

// What one call of MixStereo may use: the widest group this processor and
// these arrays allow, and how the controls are read.
struct MixPlan {
    std::ptrdiff_t width;
    Reader reader;
};

MixPlan PlanFor(const double* left, const double* right, const ControlSource& c) noexcept
{
    std::ptrdiff_t width = std::min(SafeGroupWidth(left, right), widestGroupAllowed.load(kRelaxed));
    Reader reader = Reader::kPortable;
#if defined(SORVANTA_AVX_MIX)
    if (ProcessorHasAvx()) {
        reader = c.LevelsPaired() ? Reader::kPairedAvx : Reader::kAvx;
        if (!ProcessorHasFastAvx512()) width = std::min<std::ptrdiff_t>(width, 4);
        // Groups of eight run only where AVX-512 does (and where the tests
        // allow them, which so reach the other check as well).
        if (reader == Reader::kPairedAvx && width >= 8) reader = Reader::kPairedEvex;
    } else {
        width = std::min<std::ptrdiff_t>(width, 2);
    }
#else
    (void)c;
#endif
    return {width, reader};
}

// `count` samples that have all read `prepared` (Delay not 0), in groups
// of at most `width` and then one by one.
template <bool kDelayRight>
void MixRead(double* left, double* right, double* slots, const std::ptrdiff_t count, const LineWrite& line,
             const Reading& prepared, const std::ptrdiff_t width) noexcept
{
    // Each group width is called only where a group of it is left: on
    // short runs (small blocks, a ring's wrap) the calls and the set-up of
    // their levels cost as much as the samples.
    std::ptrdiff_t done = 0;
#if defined(SORVANTA_AVX_MIX)
    if (width >= 8 && count >= 8) done = MixOcts<kDelayRight>(left, right, slots, count, line, prepared);
    if (width >= 4 && count - done >= 4) {
        done += MixQuads<kDelayRight>(left + done, right + done, slots + done, count - done, line, prepared);
    }
#endif
#if defined(__SSE2__)
    if (width >= 2 && count - done >= 2) {
        done += MixPairs<kDelayRight>(left + done, right + done, slots + done, count - done, line, prepared);
    }
#else
    (void)width;
#endif
    if (done < count) {
        MixGroups<One, kDelayRight>(left + done, right + done, slots + done, count - done, line, prepared);
    }
}

// Samples check their readings this many at a time before they are mixed,
// so that a reading is never far ahead of its sample's mix.
constexpr std::ptrdiff_t kReadAhead = 1024;

// Sample 0, which read `prepared` (Delay not 0), and as many after it as
// read the same and as samples and slots last; returns how many were mixed.
// Each sample reads the controls once, in a loop of loads and compares
// alone, and those that matched are then mixed without reading them; a
// group starts at sample 0, so a ring run is mixed in whole groups.
template <bool kDelayRight>
std::ptrdiff_t MixMatching(double* left, double* right, double* slots, const std::ptrdiff_t available,
                           const LineWrite& line, const ControlSource& c, const Reading& prepared,
                           const MixPlan& plan) noexcept
{
#if defined(SORVANTA_AVX_MIX) && defined(__x86_64__)
    if (plan.width >= 4 && (plan.reader == Reader::kPairedAvx || plan.reader == Reader::kPairedEvex)) {
        // Samples past the last whole group, and groups from the first
        // whose readings differ, are left to the next run: its first sample
        // reads the controls again.
        const std::ptrdiff_t mixed =
            plan.width >= 8 ? MixOctsChecked<kDelayRight>(left, right, slots, available, line, c, prepared)
                            : MixQuadsChecked<kDelayRight>(left, right, slots, available, line, c, prepared);
        if (mixed > 0) return mixed;
    }
#endif
#if defined(__SSE2__)
    if (plan.width == 2) {
        const std::ptrdiff_t mixed = MixPairsAsRead<kDelayRight>(left, right, slots, available, line, c);
        if (mixed > 0) return mixed;
        // Sample 0 alone, with what it read.
        MixGroups<One, kDelayRight>(left, right, slots, 1, line, prepared);
        return 1;
    }
#endif
    const PreparedReading expected(prepared);
    std::ptrdiff_t done = 0;
    std::ptrdiff_t read = 1; // samples that have read `prepared`
    for (;;) {
        const std::ptrdiff_t ahead = std::min(available, done + kReadAhead) - read;
        const std::ptrdiff_t matched = ahead > 0 ? CountMatching(expected, c, ahead, plan.reader) : 0;
        read += matched;
        MixRead<kDelayRight>(left + done, right + done, slots + done, read - done, line, prepared, plan.width);
        done = read;
        if (matched < ahead || done == available) return done;
    }
}

struct RunResult {
    std::uint32_t samples; // mixed
    std::uint32_t pushes;  // ring slots used
};

// Mixes up to `count` samples into at most `slotCount` consecutive ring
// slots, stopping when either runs out.
RunResult MixRun(double* const left, double* const right, const std::uint32_t count, double* const slots,
                 const std::uint32_t slotCount, const LineWrite& line, const ControlSource c,
                 const MixPlan& plan) noexcept
{
    std::uint32_t i = 0;
    std::uint32_t s = 0;
    while (i < count && s < slotCount) {
        const Reading reading = c.Read();
        if (reading.delay == 0) {
            MixSample(left + i, right + i, slots + s, line, reading);
            ++i;
            continue;
        }
        const auto available = static_cast<std::ptrdiff_t>(std::min(count - i, slotCount - s));
        const auto matched = static_cast<std::uint32_t>(
            reading.delay > 0 ? MixMatching<true>(left + i, right + i, slots + s, available, line, c, reading, plan)
                              : MixMatching<false>(left + i, right + i, slots + s, available, line, c, reading, plan));
        i += matched;
        s += matched;
    }
    return {i, s};
}

} // namespace

void MixStereo(double* left, double* right, std::uint32_t n, const MixControls& controls, DelayLine& line) noexcept
{
    const ControlSource source{&controls.delay, &controls.dryOut, &controls.exVol};
    const MixPlan plan = PlanFor(left, right, source);
    std::uint32_t done = 0;

    if (line.Empty()) {
        // A line that was never sized (no stream opened) delays by nothing
        // and keeps nothing: it reads 0.0 and ignores pushes.
        const LineWrite nothingKept(0.0);
        while (done < n) {
            double nothing = 0.0;
            done += MixRun(left + done, right + done, n - done, &nothing, 1, nothingKept, source, plan).samples;
        }
        return;
    }

    // The ring is walked in runs that end where its storage wraps, so the
    // per-sample work needs no wrap check.
    const LineWrite write(line.Factor());
    while (done < n) {
        const RunResult run =
            MixRun(left + done, right + done, n - done, line.RunStart(), line.RunLength(), write, source, plan);
        line.Advance(run.pushes);
        done += run.samples;
    }
}

namespace testing {

std::ptrdiff_t LimitMixGroupsForTesting(std::ptrdiff_t widest) noexcept
{
    return widestGroupAllowed.exchange(std::clamp<std::ptrdiff_t>(widest, 1, 8), kRelaxed);
}

} // namespace testing
} // namespace sorvanta
