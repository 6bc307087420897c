// The vector instructions the conversions are written with: SSE2 wherever
// the build targets it, and on x86 the AVX and AVX-512 paths, which each
// conversion takes only where the processor has them.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SORVANTA_HAS_AVX_PATH 1
#endif
