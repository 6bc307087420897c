#include "host/analysis/k_weighting.h"

#include <cmath>

namespace sorvanta::host::analysis {

std::array<Biquad, 2> KWeighting(double sampleRate)
{
    const double pi = 3.14159265358979323846;

    // The shelf: +4 dB above about 1.7 kHz.
    const double shelfHz = 1681.974450955533;
    const double shelfGainDb = 3.999843853973347;
    const double shelfQ = 0.7071752369554196;
    double k = std::tan(pi * shelfHz / sampleRate);
    const double vh = std::pow(10.0, shelfGainDb / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / shelfQ + k * k;
    const Biquad shelf{(vh + vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / shelfQ + k * k) / a0,
                       2.0 * (k * k - 1.0) / a0, (1.0 - k / shelfQ + k * k) / a0};

    // The high pass at about 38 Hz; its numerator is 1, -2, 1 as the
    // recommendation gives it, not normalised.
    const double passHz = 38.13547087602444;
    const double passQ = 0.5003270373238773;
    k = std::tan(pi * passHz / sampleRate);
    a0 = 1.0 + k / passQ + k * k;
    const Biquad highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / passQ + k * k) / a0};
    return {shelf, highPass};
}

} // namespace sorvanta::host::analysis
