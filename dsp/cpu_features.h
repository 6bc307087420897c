// What the processor this runs on can do beyond the build's baseline, for
// code that picks a wider path at run time. Header-only and free of
// platform types, so the audio core and the host share one answer.
//
// Found once, when first needed. Under a hypervisor each question to the
// processor (cpuid) is a trip out of the machine, 6 us each on a 15-core
// AMD EPYC virtual machine; asking it a dozen times in each module that
// needs an answer cost a run on a short file about a tenth of a
// millisecond. Where the C library has already surveyed the processor for
// itself while the program was loaded (glibc), its answer is taken and the
// processor is not asked again; elsewhere each leaf is asked once. The
// compiler's own check would ask again for a fuller survey at load time in
// every module that uses it.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <cpuid.h>
#define SORVANTA_CPUID 1
// glibc's header is written in C, which GCC's C++ accepts and clang's does
// not (_Bool); a clang build asks the processor.
#if defined(__linux__) && defined(__has_include) && !defined(__clang__)
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define SORVANTA_CPU_FROM_LIBC 1
#endif
#endif
#endif

namespace sorvanta {

namespace cpu_detail {

// The wider paths a processor and its operating system allow.
struct Features {
    bool avx = false;
    bool fastAvx512 = false;
    bool avx512Bf16 = false;
};

#if defined(SORVANTA_CPUID)
struct Registers {
    unsigned a = 0, b = 0, c = 0, d = 0;
};

// Leaf `leaf`, sub-leaf `sub`, where the processor has it (`highest`, from
// leaf 0); all zero where it has not.
inline Registers Leaf(unsigned highest, unsigned leaf, unsigned sub = 0) noexcept
{
    Registers r;
    if (highest < leaf) return r;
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

// Asked of the processor: four questions.
//  - AVX: the instructions, with the operating system saving the SSE and
//    AVX registers (XCR0 bits 1, 2).
//  - 512-bit vectors that pay: AVX-512 Foundation with the 128- and
//    256-bit forms (VL) and the doubleword, quadword, byte and word
//    instructions (DQ, BW) that the wide paths use, from a generation that
//    has VBMI2 too, with the AVX-512 registers saved (XCR0 bits 5 to 7).
//    Those (Intel from Ice Lake, AMD from Zen 4) run 512-bit arithmetic at
//    or near their full clock; the first AVX-512 processors lower their
//    clock for it, which would slow everything else on the core.
//  - The AVX-512 dot products of bfloat16 pairs (Intel from Cooper Lake,
//    AMD from Zen 4), beside the wider paths.
inline Features FromCpuid() noexcept
{
    // An unsigned count from one compiler's header, an int from the other's.
    const auto highest = static_cast<unsigned>(__get_cpuid_max(0, nullptr));
    const Registers one = Leaf(highest, 1);
    const unsigned long long saved = (one.c & bit_OSXSAVE) != 0 ? SavedState() : 0;
    Features f;
    f.avx = (one.c & bit_AVX) != 0 && (saved & 0x06u) == 0x06u;
    if (!f.avx) return f;
    const Registers seven = Leaf(highest, 7);
    constexpr unsigned kInB = bit_AVX512F | bit_AVX512VL | bit_AVX512DQ | bit_AVX512BW;
    f.fastAvx512 = (seven.b & kInB) == kInB && (seven.c & bit_AVX512VBMI2) != 0 && (saved & 0xE6u) == 0xE6u;
    if (!f.fastAvx512 || seven.a < 1) return f;
    f.avx512Bf16 = (Leaf(highest, 7, 1).a & (1u << 5)) != 0;
    return f;
}
#endif

#if defined(SORVANTA_CPU_FROM_LIBC)
// The same questions, answered from the C library's survey. "Active" is
// what the processor has and the operating system saves the registers
// for, less what the user masked for the process (GLIBC_TUNABLES).
inline Features FromLibc() noexcept
{
    Features f;
    f.avx = CPU_FEATURE_ACTIVE(AVX);
    f.fastAvx512 = f.avx && CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512VL) &&
                   CPU_FEATURE_ACTIVE(AVX512DQ) && CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI2);
    f.avx512Bf16 = f.fastAvx512 && CPU_FEATURE_ACTIVE(AVX512_BF16);
    return f;
}
#endif

inline const Features& Detected() noexcept
{
#if defined(SORVANTA_CPU_FROM_LIBC)
    static const Features features = FromLibc();
#elif defined(SORVANTA_CPUID)
    static const Features features = FromCpuid();
#else
    static const Features features;
#endif
    return features;
}

} // namespace cpu_detail

// Whether AVX instructions run here. x86 builds with GCC or Clang only,
// false elsewhere.
inline bool ProcessorHasAvx() noexcept { return cpu_detail::Detected().avx; }

// Whether 512-bit vectors pay here (see FromCpuid).
inline bool ProcessorHasFastAvx512() noexcept { return cpu_detail::Detected().fastAvx512; }

// Whether the AVX-512 dot products of bfloat16 pairs run here, beside the
// wider paths above.
inline bool ProcessorHasAvx512Bf16() noexcept { return cpu_detail::Detected().avx512Bf16; }

} // namespace sorvanta
