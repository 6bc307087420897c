// The processor's features as the wide paths ask for them, against the
// compiler's own check on the machine the tests run on: a wrong answer
// would run instructions the processor lacks, or leave its fast paths
// unused. Both ways of finding them are checked where the build has both.
#include <gtest/gtest.h>

#include "dsp/cpu_features.h"

namespace sorvanta {
namespace {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
void ExpectTheCompilersAnswer(const cpu_detail::Features& features)
{
    __builtin_cpu_init();
    EXPECT_EQ(features.avx, __builtin_cpu_supports("avx") != 0);
    const bool fast512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vbmi2");
    EXPECT_EQ(features.fastAvx512, fast512);
    EXPECT_EQ(features.avx512Bf16, fast512 && __builtin_cpu_supports("avx512bf16"));
    if (features.fastAvx512) {
        EXPECT_TRUE(features.avx);
    }
}

TEST(CpuFeatures, AgreeWithTheCompilersOwnCheck)
{
    ExpectTheCompilersAnswer(cpu_detail::FromCpuid());
#if defined(SORVANTA_CPU_FROM_LIBC)
    ExpectTheCompilersAnswer(cpu_detail::FromLibc());
#endif
    EXPECT_EQ(ProcessorHasAvx(), cpu_detail::FromCpuid().avx);
    EXPECT_EQ(ProcessorHasFastAvx512(), cpu_detail::FromCpuid().fastAvx512);
    EXPECT_EQ(ProcessorHasAvx512Bf16(), cpu_detail::FromCpuid().avx512Bf16);
}
#endif

} // namespace
} // namespace sorvanta
