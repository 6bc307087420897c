// NaN and infinite samples are no level at all: the figures count them and
// measure them as silence, rather than letting one of them turn every sum
// it joins into NaN.
#pragma once

#include <cstddef>

namespace sorvanta::host::analysis {

// How many of `samples` are NaN or infinite.
std::size_t CountNonFinite(const double* samples, std::size_t count);

// `samples` into `out` with every NaN and infinity replaced by 0.
void CopyZeroingNonFinite(const double* samples, std::size_t count, double* out);

} // namespace sorvanta::host::analysis
