// An independent model of the widening mix, sample by sample, for checking
// the plug-in's output to the bit.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace sorvanta::testing {

struct Controls {
    double dryOut;
    double exVol;
    std::int32_t delay; // ms
};

inline std::ostream& operator<<(std::ostream& out, const Controls& c)
{
    return out << "DryOut " << c.dryOut << ", ExVol " << c.exVol << ", Delay " << c.delay << " ms";
}

class ReferenceWidener {
public:
    explicit ReferenceWidener(std::uint32_t delaySamples) : delaySamples_(delaySamples == 0 ? 1 : delaySamples) {}

    // Mixes one stereo sample in place as the effect does.
    void Mix(double& left, double& right, const Controls& c)
    {
        const double mono = (right + left) * 0.5;
        if (c.delay == 0) {
            left = left * c.dryOut;
            right = right * c.dryOut;
            return;
        }
        const std::size_t n = history_.size();
        const double delayed = n >= delaySamples_ ? history_[n - delaySamples_] : 0.0;
        history_.push_back(mono);
        const double dry = mono * c.dryOut;
        const double mixed = mono * c.dryOut * (1.0 - c.exVol) + delayed * c.exVol;
        (c.delay > 0 ? right : left) = mixed;
        (c.delay > 0 ? left : right) = dry;
    }

private:
    std::uint32_t delaySamples_;
    std::vector<double> history_; // every mono sum pushed so far
};

} // namespace sorvanta::testing
