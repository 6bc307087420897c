// Whether a mixed output pair is what some whole reading of the three
// controls gives, for outputs mixed while another thread rewrote them.
#pragma once

#include <cstdint>
#include <vector>

namespace sorvanta::testing {

// Every value each control may hold while the output is mixed; the delay
// values are all nonzero, so every sample pushed its mono sum.
struct ControlValues {
    std::vector<double> dryOut;
    std::vector<double> exVol;
    std::vector<std::int32_t> delay;
};

// Each control is read on its own for every sample, so any combination of
// values may meet in one sample: a torn value, or a sample mixed with
// something no control held, matches none of them.
inline bool MixedFromWholeReadings(double outLeft, double outRight, double mono, double delayed,
                                   const ControlValues& values)
{
    for (const double dry : values.dryOut) {
        for (const double ex : values.exVol) {
            const double plain = mono * dry;
            const double mixed = plain * (1.0 - ex) + delayed * ex;
            for (const std::int32_t delay : values.delay) {
                const double wantLeft = delay > 0 ? plain : mixed;
                const double wantRight = delay > 0 ? mixed : plain;
                if (outLeft == wantLeft && outRight == wantRight) return true;
            }
        }
    }
    return false;
}

} // namespace sorvanta::testing
