// Samples in the widths of the vector registers, for the measuring kernels
// that pick their width at run time: two doubles or four floats to an SSE
// register, twice that to an AVX one, four times to AVX-512. The kernels
// taking them are always inlined into a function built for their width,
// so no call passes one in a register the builds would disagree on; GCC
// warns of that possibility for each of them, and is told not to here.
#pragma once

#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace sorvanta::host::analysis {

typedef double Doubles2 __attribute__((vector_size(16)));
typedef double Doubles4 __attribute__((vector_size(32)));
typedef double Doubles8 __attribute__((vector_size(64)));
typedef float Floats8 __attribute__((vector_size(32)));
typedef float Floats16 __attribute__((vector_size(64)));

} // namespace sorvanta::host::analysis
#endif
