// The native build exports CreateSettingsWindow too, but has no window
// system to create one in.
#include "tests/plugin/plugin_under_test.h"

namespace sorvanta::testing {
namespace {

#if !defined(_WIN32)
TEST(CreateSettingsWindow, CreatesNothingWithoutAWindowSystem)
{
    Effect effect;
    const auto anyParent = reinterpret_cast<SorvantaWindow>(std::uintptr_t{0x1234});
    EXPECT_EQ(Plugin().CreateSettingsWindow(anyParent, effect.get()), nullptr);
}
#endif

} // namespace
} // namespace sorvanta::testing
