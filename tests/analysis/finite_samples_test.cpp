// The count of NaN and infinite samples, wherever they fall against the
// scan's vectors and whatever is around them.
#include "host/analysis/finite_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace sorvanta::host::analysis {
namespace {

TEST(FiniteSamples, CountsEveryNonFiniteSampleAtEveryPositionAndLength)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double oddOnes[] = {std::nan(""), kInf, -kInf, -std::nan("")};
    // Finite values that a bit test could mistake: the largest, the
    // smallest denormal, negative zero.
    const double edges[] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(), -0.0, 1.0};
    for (std::size_t length = 0; length <= 37; ++length) {
        std::vector<double> samples(length);
        for (std::size_t i = 0; i < length; ++i) samples[i] = edges[i % std::size(edges)];
        ASSERT_EQ(CountNonFinite(samples.data(), length), 0u) << "length " << length;
        for (std::size_t at = 0; at < length; ++at) {
            for (const double odd : oddOnes) {
                std::vector<double> withOne = samples;
                withOne[at] = odd;
                ASSERT_EQ(CountNonFinite(withOne.data(), length), 1u) << "length " << length << ", at " << at;
            }
        }
        if (length > 0) {
            std::vector<double> all(length, kInf);
            ASSERT_EQ(CountNonFinite(all.data(), length), length);
        }
    }
}

} // namespace
} // namespace sorvanta::host::analysis
