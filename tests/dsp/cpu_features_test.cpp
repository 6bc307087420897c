// The processor's features as the wide paths ask for them, against the
// compiler's own check on the machine the tests run on: a wrong answer
// would run instructions the processor lacks, or leave its fast paths
// unused.
#include <gtest/gtest.h>

#include "dsp/cpu_features.h"

namespace sorvanta {
namespace {

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
TEST(CpuFeatures, AgreeWithTheCompilersOwnCheck)
{
    __builtin_cpu_init();
    EXPECT_EQ(ProcessorHasAvx(), __builtin_cpu_supports("avx") != 0);
    const bool fast512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
                         __builtin_cpu_supports("avx512vbmi2");
    EXPECT_EQ(ProcessorHasFastAvx512(), fast512);
    EXPECT_EQ(ProcessorHasAvx512Bf16(), fast512 && __builtin_cpu_supports("avx512bf16"));
    if (ProcessorHasFastAvx512()) {
        EXPECT_TRUE(ProcessorHasAvx());
    }
}
#endif

} // namespace
} // namespace sorvanta
