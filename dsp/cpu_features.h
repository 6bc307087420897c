// What the processor this runs on can do beyond the build's baseline, for
// code that picks a wider path at run time. Header-only and free of
// platform types, so the audio core and the host share one answer.
//
// Asked of the processor directly, once, when first needed. The
// compiler's own check would do as well, but its library runs a fuller
// survey of the processor at load time in every module that uses it,
// and under a hypervisor each question to the processor is a trip out
// of the machine: a tenth of a millisecond of every run, twice.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <cpuid.h>
#define SORVANTA_CPUID 1
#endif

namespace sorvanta {

#if defined(SORVANTA_CPUID)
namespace cpu_detail {

struct Registers {
    unsigned a = 0, b = 0, c = 0, d = 0;
};

// Leaf `leaf`, sub-leaf `sub`; all zero where the processor has no such
// leaf.
inline Registers Leaf(unsigned leaf, unsigned sub = 0) noexcept
{
    Registers r;
    // An unsigned count from one compiler's header, an int from the other's.
    if (static_cast<unsigned>(__get_cpuid_max(0, nullptr)) < leaf) return r;
    __cpuid_count(leaf, sub, r.a, r.b, r.c, r.d);
    return r;
}

// The register state the operating system saves on a switch (XCR0); only
// to be asked where leaf 1 reports OSXSAVE.
inline unsigned long long SavedState() noexcept
{
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

// The operating system saves the SSE and AVX registers (XCR0 bits 1, 2),
// and with `wide` the AVX-512 ones too (bits 5 to 7).
inline bool SavesVectorState(bool wide) noexcept
{
    const Registers one = Leaf(1);
    if ((one.c & bit_OSXSAVE) == 0) return false;
    const unsigned long long needed = wide ? 0xE6u : 0x06u;
    return (SavedState() & needed) == needed;
}

} // namespace cpu_detail
#endif

// Whether AVX instructions run here: the processor has them and the
// operating system saves their registers. x86 builds with GCC or Clang
// only, false elsewhere.
inline bool ProcessorHasAvx() noexcept
{
#if defined(SORVANTA_CPUID)
    static const bool has = (cpu_detail::Leaf(1).c & bit_AVX) != 0 && cpu_detail::SavesVectorState(false);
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
#if defined(SORVANTA_CPUID)
    static const bool has = [] {
        const cpu_detail::Registers seven = cpu_detail::Leaf(7);
        constexpr unsigned kInB = bit_AVX512F | bit_AVX512VL | bit_AVX512DQ | bit_AVX512BW;
        return (seven.b & kInB) == kInB && (seven.c & bit_AVX512VBMI2) != 0 && ProcessorHasAvx() &&
               cpu_detail::SavesVectorState(true);
    }();
    return has;
#else
    return false;
#endif
}

// Whether the AVX-512 dot products of bfloat16 pairs run here, beside the
// wider paths above (Intel from Cooper Lake, AMD from Zen 4).
inline bool ProcessorHasAvx512Bf16() noexcept
{
#if defined(SORVANTA_CPUID)
    static const bool has = ProcessorHasFastAvx512() && (cpu_detail::Leaf(7, 1).a & (1u << 5)) != 0;
    return has;
#else
    return false;
#endif
}

} // namespace sorvanta
