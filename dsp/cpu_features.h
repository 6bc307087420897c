// What the processor this runs on can do beyond the build's baseline, for
// code that picks a wider path at run time. Header-only and free of
// platform types, so the audio core and the host share one answer.
#pragma once

namespace sorvanta {

// Whether AVX instructions run here: the processor has them and the
// operating system saves their registers (the compiler's check looks at
// both). Asked once; x86 builds with GCC or Clang only, false elsewhere.
inline bool ProcessorHasAvx() noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx");
    return has;
#else
    return false;
#endif
}

// Whether 512-bit vectors pay here: AVX-512 Foundation with the 128- and
// 256-bit forms (VL) and the doubleword, quadword, byte and word
// instructions (DQ, BW) that the wide paths use, on the same terms, from a
// generation that has VBMI2 too. Those (Intel from Ice Lake, AMD from
// Zen 4) run 512-bit arithmetic at or near their full clock; the first
// AVX-512 processors lower their clock for it, which would slow everything
// else on the core.
inline bool ProcessorHasFastAvx512() noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi2");
    return has;
#else
    return false;
#endif
}

} // namespace sorvanta
