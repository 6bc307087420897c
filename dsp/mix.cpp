#include "mix.h"

namespace sorvanta {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// One sample. `delayed` is what the line held before this sample's push; the
// caller pushes the mono sum when this returns true.
inline bool MixOne(double& left, double& right, double delayed, double mono, const MixControls& controls) noexcept
{
    const std::int32_t delay = controls.delay.load(kRelaxed);
    const double dry = controls.dryOut.load(kRelaxed);
    if (delay == 0) {
        left = left * dry;
        right = right * dry;
        return false;
    }
    const double ex = controls.exVol.load(kRelaxed);
    const double plain = mono * dry;
    const double mixed = mono * dry * (1.0 - ex) + delayed * ex;
    if (delay > 0) {
        right = mixed;
        left = plain;
    } else {
        left = mixed;
        right = plain;
    }
    return true;
}

} // namespace

void MixStereo(double* left, double* right, std::uint32_t n, const MixControls& controls, DelayLine& line) noexcept
{
    if (line.Empty()) {
        // A line that was never sized (no stream opened) delays by nothing
        // and keeps nothing: Current() is 0.0 and Push() does nothing.
        for (std::uint32_t i = 0; i < n; ++i) {
            const double mono = (right[i] + left[i]) * 0.5;
            MixOne(left[i], right[i], 0.0, mono, controls);
        }
        return;
    }

    // The ring is walked through locals: the host's arrays could alias the
    // line's members as far as the compiler knows, and reloading them for
    // every sample costs more than the mix itself.
    double* const slot0 = line.RunStart() - line.Position();
    const std::uint32_t length = line.Length();
    const double factor = line.Factor();
    std::uint32_t position = line.Position();
    std::uint32_t pushes = 0;

    for (std::uint32_t i = 0; i < n; ++i) {
        double& slot = slot0[position];
        const double delayed = slot;
        const double mono = (right[i] + left[i]) * 0.5;
        if (MixOne(left[i], right[i], delayed, mono, controls)) {
            slot = factor * delayed + mono;
            ++pushes;
            if (++position == length) position = 0;
        }
    }
    line.Advance(pushes % length);
}

} // namespace sorvanta
