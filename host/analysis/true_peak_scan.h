// The true peak of a signal: the largest magnitude of its band-limited
// reconstruction between the samples, found by oversampling kPhases times
// through a polyphase windowed-sinc interpolator, then refined around the
// largest value found. Works on a span of samples with the neighbours its
// interpolator reaches, so that spans of one signal can be scanned apart,
// in any order, and give the same values as one scan of the whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sorvanta::host::analysis {

class TruePeakScan {
public:
    static constexpr int kPhases = 8;
    static constexpr int kTaps = 64;  // per phase
    // Samples a span must carry before and after its own.
    static constexpr std::size_t kMargin = kTaps / 2 + 1;

    // The largest oversampled magnitude seen, where, and the samples around
    // it, so that it can be refined once the largest of all is known.
    struct Best {
        float value = -1.0f;
        std::uint64_t position = 0;  // sample × kPhases + phase
        std::array<float, kTaps + 2> window{};

        // The larger; of equal ones, the earlier: the same whichever
        // spans found them.
        static const Best& Larger(const Best& a, const Best& b);
    };

    // Scans `count` samples starting with sample number `first`:
    // `samples` holds them with kMargin samples before and after (zeros
    // beyond the signal's ends).
    static void Scan(const float* samples, std::size_t count, std::uint64_t first, Best& best);

    // The peak of the reconstruction within one oversampled step either
    // side of `best`, at least best.value; 0 when nothing was scanned.
    static double Refined(const Best& best);
};

} // namespace sorvanta::host::analysis
