/*
 * Pins down how the four stored parameters turn into the doubles of an EffectSettings record and
 * back. Percent values are multiplied by 0.01 on the way in and truncated on the way out, while
 * Delay keeps its 32 bits and is only read as signed. The tests start from the defaults, go
 * through whole-set round trips and end with the bare conversion functions at their limits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "plugin/effect_settings.h"
#include "plugin/parameters.h"

namespace sorvanta {
namespace {

TEST(Parameters, TableAndTypeListInStoredOrder)
{
    EXPECT_STREQ(ParameterNames[0], "DryOut");
    EXPECT_STREQ(ParameterNames[1], "ExVol");
    EXPECT_STREQ(ParameterNames[2], "Delay");
    EXPECT_STREQ(ParameterNames[3], "FacFading");
    EXPECT_STREQ(ParameterTypes, "DWORD DWORD DWORD DWORD");
}

// The table's default of parameter `index`, as the record holds it.
double TableFactor(std::int32_t ParameterInfo::*which, std::size_t index)
{
    // The tests compare with exact equality, so this has to be the same single multiplication by
    // 0.01; dividing by 100 can give a double that differs in the last bit.
    return static_cast<double>(kParameterTable[index].*which) * 0.01;
}

// The mix reads DryOut and ExVol in one load only from an aligned 16-byte
// block; the 32-bit runtime's allocator would hand out records 8 bytes off.
TEST(Parameters, RecordsKeepDryOutAndExVolInOneAlignedBlock)
{
    // All 32 records stay alive together, so the allocator cannot pass the check by handing out
    // one well-placed block again and again. Both ways of making a record are covered.
    std::vector<std::unique_ptr<EffectSettings>> records;
    for (int i = 0; i < 16; ++i) {
        records.push_back(SettingsFromParameters(kCreationDefaults));
        ASSERT_TRUE(records.back());
        records.push_back(CopyParameters(*records.back()));
        ASSERT_TRUE(records.back());
    }
    for (const auto& record : records) {
        const auto dry = reinterpret_cast<std::uintptr_t>(&record->DryOut);
        EXPECT_EQ(dry % 16, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&record->ExVol), dry + sizeof(double));
    }
}

TEST(Parameters, DefaultsReachTheirOwnFieldsOfTheRecord)
{
    const auto created = SettingsFromParameters(kCreationDefaults);
    ASSERT_TRUE(created);
    constexpr auto kCreation = &ParameterInfo::creationDefault;
    EXPECT_EQ(created->DryOut.load(), TableFactor(kCreation, kDryOutIndex));
    EXPECT_EQ(created->ExVol.load(), TableFactor(kCreation, kExVolIndex));
    EXPECT_EQ(created->Delay.load(), kParameterTable[kDelayIndex].creationDefault);
    EXPECT_EQ(created->FacFading.load(), TableFactor(kCreation, kFacFadingIndex));
    EXPECT_TRUE(created->delayLine.Empty());
    EXPECT_EQ(created->callback, nullptr);
    EXPECT_FALSE(created->workBlock);

    // DryOut is what tells the two default sets apart here: it goes from 100 percent at creation
    // to 50 on loading.
    ApplyParameters(*created, kLoadDefaults);
    constexpr auto kLoad = &ParameterInfo::loadDefault;
    EXPECT_EQ(created->DryOut.load(), TableFactor(kLoad, kDryOutIndex));
    EXPECT_EQ(created->ExVol.load(), TableFactor(kLoad, kExVolIndex));
    EXPECT_EQ(created->Delay.load(), kParameterTable[kDelayIndex].loadDefault);
    EXPECT_EQ(created->FacFading.load(), TableFactor(kLoad, kFacFadingIndex));
}

TEST(Parameters, RoundTripTruncatesAndKeepsDelayBits)
{
    const struct {
        ParameterSet in;
        ParameterSet out;
    } cases[] = {
        {{29, 58, 6, 90}, {28, 57, 6, 90}},
        {{100, 0, 4294967286u, 1}, {100, 0, 4294967286u, 1}}, // Delay -10 ms
        {{4294967295u, 80, 0x80000000u, 90}, {4294967295u, 80, 0x80000000u, 90}},
    };
    for (const auto& c : cases) {
        const auto settings = SettingsFromParameters(c.in);
        ASSERT_TRUE(settings);
        const ParameterSet out = ParametersFromSettings(*settings);
        EXPECT_EQ(out.dryOut, c.out.dryOut) << c.in.dryOut;
        EXPECT_EQ(out.exVol, c.out.exVol) << c.in.exVol;
        EXPECT_EQ(out.delay, c.out.delay) << c.in.delay;
        EXPECT_EQ(out.facFading, c.out.facFading) << c.in.facFading;
    }
    EXPECT_EQ(SettingsFromParameters({0, 0, 4294967286u, 0})->Delay.load(), -10);
    // Percentages are read as unsigned: all bits set gives 42949672.95, not -0.01.
    EXPECT_EQ(FactorFromStored(4294967295u), 42949672.95);
}

TEST(Parameters, OnlyTwentyNineAndFiftyEightChangeBetweenZeroAndAHundred)
{
    for (std::uint32_t value = 0; value <= 100; ++value) {
        const std::uint32_t back = StoredFromFactor(FactorFromStored(value));
        // 29 * 0.01 lands just below 0.29, so scaling it back gives slightly less than 29 and
        // truncation leaves 28; 58 becomes 57 the same way.
        EXPECT_EQ(back, value == 29 || value == 58 ? value - 1 : value) << value;
    }
}

// C++ leaves a direct conversion of an out-of-range double to a 32-bit unsigned integer undefined,
// so these results depend on going through a wider integer first.
TEST(Parameters, FactorsOutsideTheStoredRangeKeepTheLow32Bits)
{
    EXPECT_EQ(StoredFromFactor(-0.5), 4294967246u);        // -50
    EXPECT_EQ(StoredFromFactor(42949673.25), 29u);         // 2^32 + 29
    EXPECT_EQ(StoredFromFactor(1e10), 3567587328u);        // 10^12 mod 2^32
    EXPECT_EQ(StoredFromFactor(0.009999), 0u);             // truncated, not rounded
}

} // namespace
} // namespace sorvanta
