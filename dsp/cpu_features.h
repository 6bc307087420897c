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

// Whether AVX-512 Foundation instructions run here, on the same terms.
inline bool ProcessorHasAvx512() noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
#else
    return false;
#endif
}

} // namespace sorvanta
