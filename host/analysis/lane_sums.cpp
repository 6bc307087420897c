#include "host/analysis/lane_sums.h"

#include "dsp/cpu_features.h"
#include "host/analysis/sample_vectors.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#define SORVANTA_LANE_SUMS_VECTORS 1
#endif

namespace sorvanta::host::analysis {

// Every path adds, for each sum, the same products in the same order into
// the same lane, with mid and side made as ChannelSums::Add() makes them;
// the build forbids fused multiply-adds. So every path gives the bits of
// AddOne() frame by frame. The peak and the clip count do not depend on
// order at all.
struct LaneSumsKernels {
#if defined(SORVANTA_LANE_SUMS_VECTORS)
    // `groups` groups of four frames, the first of them in lane 0.
    static void Sse2(LaneSums& sums, const double* left, const double* right, std::size_t groups,
                     SampleExtremes* extremes, bool rightToo)
    {
        __m128d ll[2], rr[2], lr[2], mm[2], ss[2];
        for (int h = 0; h < 2; ++h) {
            ll[h] = _mm_loadu_pd(sums.leftSquares_ + 2 * h);
            rr[h] = _mm_loadu_pd(sums.rightSquares_ + 2 * h);
            lr[h] = _mm_loadu_pd(sums.products_ + 2 * h);
            mm[h] = _mm_loadu_pd(sums.midSquares_ + 2 * h);
            ss[h] = _mm_loadu_pd(sums.sideSquares_ + 2 * h);
        }
        const __m128d half = _mm_set1_pd(0.5);
        ExtremesInLanes seen(extremes != nullptr ? *extremes : SampleExtremes(0.0, 0.0));

        for (std::size_t g = 0; g < groups; ++g) {
            for (int h = 0; h < 2; ++h) {
                const __m128d l = _mm_loadu_pd(left + 4 * g + 2 * h);
                const __m128d r = _mm_loadu_pd(right + 4 * g + 2 * h);
                const __m128d mid = _mm_mul_pd(_mm_add_pd(l, r), half);
                const __m128d side = _mm_mul_pd(_mm_sub_pd(l, r), half);
                ll[h] = _mm_add_pd(ll[h], _mm_mul_pd(l, l));
                rr[h] = _mm_add_pd(rr[h], _mm_mul_pd(r, r));
                lr[h] = _mm_add_pd(lr[h], _mm_mul_pd(l, r));
                mm[h] = _mm_add_pd(mm[h], _mm_mul_pd(mid, mid));
                ss[h] = _mm_add_pd(ss[h], _mm_mul_pd(side, side));
                if (extremes != nullptr) {
                    seen.See(l);
                    if (rightToo) seen.See(r);
                }
            }
        }

        for (int h = 0; h < 2; ++h) {
            _mm_storeu_pd(sums.leftSquares_ + 2 * h, ll[h]);
            _mm_storeu_pd(sums.rightSquares_ + 2 * h, rr[h]);
            _mm_storeu_pd(sums.products_ + 2 * h, lr[h]);
            _mm_storeu_pd(sums.midSquares_ + 2 * h, mm[h]);
            _mm_storeu_pd(sums.sideSquares_ + 2 * h, ss[h]);
        }
        if (extremes != nullptr) seen.Into(*extremes);
    }

    // How many of the samples in `groups` groups of four clip (above
    // `high`, or at or below `low`), in left and, when `rightToo`, right.
    __attribute__((target("avx"))) static std::uint64_t CountClipsAvx(const double* left, const double* right,
                                                                      std::size_t groups, double high, double low,
                                                                      bool rightToo)
    {
        const __m256d above = _mm256_set1_pd(high);
        const __m256d atOrBelow = _mm256_set1_pd(low);
        const __m256d one = _mm256_set1_pd(1.0);
        // Counted in doubles, exact to 2^53 per lane and call: AVX has no
        // 256-bit integer arithmetic.
        __m256d clips = _mm256_setzero_pd();
        for (const double* channel : {left, rightToo ? right : nullptr}) {
            if (channel == nullptr) continue;
            for (std::size_t g = 0; g < groups; ++g) {
                const __m256d x = _mm256_loadu_pd(channel + 4 * g);
                const __m256d clip =
                    _mm256_or_pd(_mm256_cmp_pd(x, above, _CMP_GT_OQ), _mm256_cmp_pd(x, atOrBelow, _CMP_LE_OQ));
                clips = _mm256_add_pd(clips, _mm256_and_pd(clip, one));
            }
        }
        double lanes[4];
        _mm256_storeu_pd(lanes, clips);
        return static_cast<std::uint64_t>((lanes[0] + lanes[1]) + (lanes[2] + lanes[3]));
    }

    // Sse2() with a frame in each lane of one register per sum (AVX), or
    // two groups of two sums in each register (AVX-512, SumInPairedLanes).
    // The extremes take only the largest and the smallest
    // sample of each lane on the way: a sample that clips lies beyond one
    // of them, so the samples are counted one by one only when one does,
    // which clean audio never needs.
    __attribute__((target("avx"))) static void Avx(LaneSums& sums, const double* left, const double* right,
                                                   std::size_t groups, SampleExtremes* extremes, bool rightToo)
    {
        SumInLanes(sums, left, right, groups, extremes, rightToo);
    }

    __attribute__((target("avx512f"))) static void Avx512(LaneSums& sums, const double* left, const double* right,
                                                         std::size_t groups, SampleExtremes* extremes, bool rightToo)
    {
        const std::size_t paired = groups / 2 * 2;
        SumInPairedLanes(sums, left, right, paired, extremes, rightToo);
        // An odd group last, as the four-lane form adds it.
        if (paired < groups) {
            SumInLanes(sums, left + 4 * paired, right + 4 * paired, 1, extremes, rightToo);
        }
    }

    // `groups` groups of four frames, the first of them in lane 0. Inlined
    // into the functions above, each built for its own instruction set.
    __attribute__((always_inline)) static inline void SumInLanes(LaneSums& sums, const double* left,
                                                                 const double* right, std::size_t groups,
                                                                 SampleExtremes* extremes, bool rightToo)
    {
        Doubles4 ll = Load<Doubles4>(sums.leftSquares_);
        Doubles4 rr = Load<Doubles4>(sums.rightSquares_);
        Doubles4 lr = Load<Doubles4>(sums.products_);
        Doubles4 mm = Load<Doubles4>(sums.midSquares_);
        Doubles4 ss = Load<Doubles4>(sums.sideSquares_);
        Doubles4 largest{}, smallest{};

        for (std::size_t group = 0; group < groups; ++group) {
            const Doubles4 l = Load<Doubles4>(left + 4 * group);
            const Doubles4 r = Load<Doubles4>(right + 4 * group);
            const Doubles4 mid = (l + r) * 0.5;
            const Doubles4 side = (l - r) * 0.5;
            ll = AddGroups(ll, l * l);
            rr = AddGroups(rr, r * r);
            lr = AddGroups(lr, l * r);
            mm = AddGroups(mm, mid * mid);
            ss = AddGroups(ss, side * side);
            if (extremes != nullptr) See(l, r, rightToo, largest, smallest);
        }

        Store(ll, sums.leftSquares_);
        Store(rr, sums.rightSquares_);
        Store(lr, sums.products_);
        Store(mm, sums.midSquares_);
        Store(ss, sums.sideSquares_);
        if (extremes != nullptr) SettleInLanes(largest, smallest, *extremes, left, right, groups, rightToo);
    }

    // SumInLanes() for eight lanes with two sums to a register, one sum's
    // four lanes in its low half and another's in its high half, so that
    // each addition does the work of two in the chains that bound the
    // loop. Each sum still adds the first group's half and then the
    // second's, as the four-lane form.
    __attribute__((always_inline)) static inline void SumInPairedLanes(LaneSums& sums, const double* left,
                                                                       const double* right, std::size_t groups,
                                                                       SampleExtremes* extremes, bool rightToo)
    {
        const auto join = [](Doubles4 low, Doubles4 high) __attribute__((always_inline)) {
            return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
        };
        // The first groups of `a` and `b` in one register, and their second groups.
        const auto firsts = [](Doubles8 a, Doubles8 b) __attribute__((always_inline)) {
            return __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11);
        };
        const auto seconds = [](Doubles8 a, Doubles8 b) __attribute__((always_inline)) {
            return __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15);
        };
        Doubles8 squares = join(Load<Doubles4>(sums.leftSquares_), Load<Doubles4>(sums.rightSquares_));
        Doubles8 midSide = join(Load<Doubles4>(sums.midSquares_), Load<Doubles4>(sums.sideSquares_));
        Doubles4 lr = Load<Doubles4>(sums.products_);
        Doubles8 largest{}, smallest{};

        for (std::size_t step = 0; step < groups / 2; ++step) {
            const Doubles8 l = Load<Doubles8>(left + 8 * step);
            const Doubles8 r = Load<Doubles8>(right + 8 * step);
            const Doubles8 first = firsts(l, r);
            const Doubles8 second = seconds(l, r);
            squares = (squares + first * first) + second * second;
            lr = AddGroups(lr, l * r);
            const Doubles8 mid = (l + r) * 0.5;
            const Doubles8 side = (l - r) * 0.5;
            const Doubles8 midSquares = mid * mid;
            const Doubles8 sideSquares = side * side;
            midSide = (midSide + firsts(midSquares, sideSquares)) + seconds(midSquares, sideSquares);
            if (extremes != nullptr) See(l, r, rightToo, largest, smallest);
        }

        Store(__builtin_shufflevector(squares, squares, 0, 1, 2, 3), sums.leftSquares_);
        Store(__builtin_shufflevector(squares, squares, 4, 5, 6, 7), sums.rightSquares_);
        Store(lr, sums.products_);
        Store(__builtin_shufflevector(midSide, midSide, 0, 1, 2, 3), sums.midSquares_);
        Store(__builtin_shufflevector(midSide, midSide, 4, 5, 6, 7), sums.sideSquares_);
        if (extremes != nullptr) SettleInLanes(largest, smallest, *extremes, left, right, groups, rightToo);
    }

    // Each lane's largest and smallest sample so far, with those of `l` and,
    // when `rightToo`, of `r`. As maxpd and minpd, these give their second
    // operand when the first is NaN: NaN samples leave both alone, as they
    // leave the peak.
    template <class Doubles>
    __attribute__((always_inline)) static inline void See(Doubles l, Doubles r, bool rightToo, Doubles& largest,
                                                          Doubles& smallest)
    {
        largest = l > largest ? l : largest;
        smallest = l < smallest ? l : smallest;
        if (rightToo) {
            largest = r > largest ? r : largest;
            smallest = r < smallest ? r : smallest;
        }
    }

    // The extremes from each lane's largest and smallest sample.
    template <class Doubles>
    __attribute__((always_inline)) static inline void SettleInLanes(Doubles largest, Doubles smallest,
                                                                    SampleExtremes& extremes, const double* left,
                                                                    const double* right, std::size_t groups,
                                                                    bool rightToo)
    {
        // The groups' maximum and minimum: neither is NaN, so the order of
        // taking them does not matter.
        double highest[4];
        double lowest[4];
        const auto larger = [](Doubles4 a, Doubles4 b) __attribute__((always_inline)) { return a > b ? a : b; };
        const auto smaller = [](Doubles4 a, Doubles4 b) __attribute__((always_inline)) { return a < b ? a : b; };
        Store(FoldGroups(largest, larger), highest);
        Store(FoldGroups(smallest, smaller), lowest);
        Settle(highest, lowest, extremes, left, right, groups, rightToo);
    }

    template <class Vector>
    __attribute__((always_inline)) static inline Vector Load(const double* at)
    {
        Vector v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }

    __attribute__((always_inline)) static inline void Store(Doubles4 v, double* at) { std::memcpy(at, &v, sizeof v); }

    // `sum` plus each group of four in `products` in turn.
    template <class Doubles>
    __attribute__((always_inline)) static inline Doubles4 AddGroups(Doubles4 sum, Doubles products)
    {
        if constexpr (sizeof(Doubles) == sizeof(Doubles4)) {
            return sum + products;
        } else {
            return (sum + __builtin_shufflevector(products, products, 0, 1, 2, 3)) +
                   __builtin_shufflevector(products, products, 4, 5, 6, 7);
        }
    }

    // The groups of four in `lanes` combined lane by lane by `combine`.
    template <class Doubles, class Combine>
    __attribute__((always_inline)) static inline Doubles4 FoldGroups(Doubles lanes, Combine combine)
    {
        if constexpr (sizeof(Doubles) == sizeof(Doubles4)) {
            return lanes;
        } else {
            return combine(__builtin_shufflevector(lanes, lanes, 0, 1, 2, 3),
                           __builtin_shufflevector(lanes, lanes, 4, 5, 6, 7));
        }
    }

    // The peak from each lane's largest and smallest sample, and the clips
    // of `groups` groups counted when one of them reaches past a clip level,
    // which clean audio never needs.
    static void Settle(const double (&highest)[4], const double (&lowest)[4], SampleExtremes& extremes,
                       const double* left, const double* right, std::size_t groups, bool rightToo)
    {
        bool clips = false;
        for (int lane = 0; lane < 4; ++lane) {
            // The largest magnitude, exactly as the magnitudes' maximum.
            const double magnitude = highest[lane] > -lowest[lane] ? highest[lane] : -lowest[lane];
            extremes.peak = magnitude > extremes.peak ? magnitude : extremes.peak;
            clips = clips || highest[lane] > extremes.above || lowest[lane] <= extremes.atOrBelow;
        }
        if (clips) {
            extremes.clipped += CountClipsAvx(left, right, groups, extremes.above, extremes.atOrBelow, rightToo);
        }
    }
#endif
};

bool LaneSums::Has(Path path)
{
    switch (path) {
    case Path::Best:
    case Path::Scalar: return true;
#if defined(SORVANTA_LANE_SUMS_VECTORS)
    case Path::Sse2: return true;
    case Path::Avx: return ProcessorHasAvx();
    case Path::Avx512: return ProcessorHasFastAvx512();
#else
    case Path::Sse2:
    case Path::Avx:
    case Path::Avx512: return false;
#endif
    }
    return false;
}

void LaneSums::AddOne(double left, double right)
{
    const std::size_t lane = frames_ % kLanes;
    const double mid = (left + right) * 0.5;
    const double side = (left - right) * 0.5;
    leftSquares_[lane] += left * left;
    rightSquares_[lane] += right * right;
    products_[lane] += left * right;
    midSquares_[lane] += mid * mid;
    sideSquares_[lane] += side * side;
    ++frames_;
}

void LaneSums::Add(const double* left, const double* right, std::size_t frames, SampleExtremes* extremes, Path path)
{
    const bool rightToo = right != left;
    if (path == Path::Best) {
        path = Has(Path::Avx512) ? Path::Avx512
               : Has(Path::Avx)  ? Path::Avx
               : Has(Path::Sse2) ? Path::Sse2
                                 : Path::Scalar;
    }
    if (!Has(path)) path = Path::Scalar;

    // One at a time up to lane 0, the groups of four, then one at a time.
    std::size_t head = 0;
    while (head < frames && frames_ % kLanes != 0) {
        AddOne(left[head], right[head]);
        ++head;
    }
    const std::size_t groups = path == Path::Scalar ? 0 : (frames - head) / kLanes;
    const std::size_t tail = head + groups * kLanes;
#if defined(SORVANTA_LANE_SUMS_VECTORS)
    if (path == Path::Avx512) LaneSumsKernels::Avx512(*this, left + head, right + head, groups, extremes, rightToo);
    if (path == Path::Avx) LaneSumsKernels::Avx(*this, left + head, right + head, groups, extremes, rightToo);
    if (path == Path::Sse2) LaneSumsKernels::Sse2(*this, left + head, right + head, groups, extremes, rightToo);
#endif
    frames_ += groups * kLanes;
    for (std::size_t i = tail; i < frames; ++i) AddOne(left[i], right[i]);

    if (extremes == nullptr) return;
    const auto seeApart = [&](std::size_t from, std::size_t to) {
        extremes->Add(left + from, to - from);
        if (rightToo) extremes->Add(right + from, to - from);
    };
    seeApart(0, head);
    seeApart(tail, frames);
}

bool LaneSums::SquaresFinite() const
{
    bool finite = true;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        finite = finite && std::isfinite(leftSquares_[lane]) && std::isfinite(rightSquares_[lane]);
    }
    return finite;
}

bool LaneSums::AddIfFinite(const double* left, const double* right, std::size_t frames, SampleExtremes* extremes,
                           Path path)
{
    if (!SquaresFinite()) return false;
    const LaneSums before = *this;
    const SampleExtremes extremesBefore = extremes != nullptr ? *extremes : SampleExtremes(0.0, 0.0);
    Add(left, right, frames, extremes, path);
    if (SquaresFinite()) return true;
    *this = before;
    if (extremes != nullptr) *extremes = extremesBefore;
    return false;
}

ChannelSums LaneSums::Combined() const
{
    const auto combine = [](const double* lanes) { return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]); };
    ChannelSums sums;
    sums.leftSquares = combine(leftSquares_);
    sums.rightSquares = combine(rightSquares_);
    sums.products = combine(products_);
    sums.midSquares = combine(midSquares_);
    sums.sideSquares = combine(sideSquares_);
    return sums;
}

} // namespace sorvanta::host::analysis
