// Running out of memory in the reader and writer and the stores beneath
// them: each allocation made through the global allocator is refused in
// turn. A write must then say so (0), a read must fail only the entry it
// was on, and nothing may throw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

#include "tests/params/all_types.h"
#include "tests/support/scratch_space.h"

namespace {

// Allocations are counted, and one refused, only while a test arms this.
long gArmedAllocations = -1;  // -1: not armed
long gRefused = -1;
bool gRefusedOne = false;

void* Allocate(std::size_t size) noexcept
{
    if (gArmedAllocations >= 0 && gArmedAllocations++ == gRefused) {
        gRefusedOne = true;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace sorvanta::testing {
namespace {

// Runs `operation` with allocation k refused, for k = 0, 1, ... until it
// needs no more than k; `check` sees whether one was refused. Returns how
// many allocations the operation makes.
long RefuseEachInTurn(const std::function<void()>& operation, const std::function<void(bool refused)>& check)
{
    for (long k = 0;; ++k) {
        gRefused = k;
        gRefusedOne = false;
        gArmedAllocations = 0;
        operation();
        gArmedAllocations = -1;
        check(gRefusedOne);
        if (!gRefusedOne) return k;
    }
}

// A name long enough that its "SIZE_LSS_" entry name needs the heap.
constexpr const char* kLongNames[] = {"AStoredBlockWithALongName"};

TEST(ParameterAllocationFailure, AProfileWriteThatRunsOutOfMemorySaysSo)
{
    ScratchDirectory directory;
    const std::string file = directory.File("preset.ini");
    AllTypes values;
    AllTypes::FillSample(values);
    const StoreArguments store{file.c_str(), "Preset", nullptr, nullptr};
    int result = -1;
    RefuseEachInTurn([&] { result = values.Write(store); },
                     [&](bool refused) { EXPECT_EQ(result, refused ? 0 : 1); });

    // Its entry names need the heap in every build.
    LssBlock block{1, values.b.data};
    const long needed = RefuseEachInTurn(
        [&] { result = WriteParameters(file.c_str(), "Preset", nullptr, nullptr, kLongNames, "LSS", &block); },
        [&](bool refused) { EXPECT_EQ(result, refused ? 0 : 1); });
    EXPECT_GT(needed, 0);
}

TEST(ParameterAllocationFailure, ARegistryWriteThatRunsOutOfMemorySaysSo)
{
    ScratchRegistryKey key;
    AllTypes values;
    AllTypes::FillSample(values);
    int result = -1;
    RefuseEachInTurn([&] { result = values.Write(StoreArguments{nullptr, key.Path(), ScratchRegistryKey::Root()}); },
                     [&](bool refused) { EXPECT_EQ(result, refused ? 0 : 1); });
}

TEST(ParameterAllocationFailure, AReadThatRunsOutOfMemoryFailsOnlyTheEntryItWasOn)
{
    ScratchDirectory directory;
    const std::string file = directory.File("preset.ini");
    WriteFile(file, "[Preset]\r\nSIZE_LSS_AStoredBlockWithALongName=2\r\n"
                        "DATA_LSS_AStoredBlockWithALongName=010203\r\nD=7\r\n");
    const char* const names[] = {kLongNames[0], "D"};
    LssBlock block{0, nullptr};
    std::uint32_t d = 0;
    RefuseEachInTurn(
        [&] {
            block = LssBlock{0, nullptr};
            d = 0;
            ReadParameters(file.c_str(), "Preset", nullptr, nullptr, names, "LSS DWORD", &block, &d);
        },
        [&](bool refused) {
            if (!refused) {
                ASSERT_EQ(block.size, 2u);
                EXPECT_EQ(block.data[0], 1);
                EXPECT_EQ(block.data[1], 2);
                EXPECT_EQ(d, 7u);
            } else {
                // The block is empty, zeroed when its bytes could not be
                // read, or whole; the integer is read or keeps its default.
                const std::vector<std::uint8_t> bytes(block.data, block.data + block.size);
                EXPECT_TRUE(bytes.empty() || bytes == std::vector<std::uint8_t>({0, 0}) ||
                            bytes == std::vector<std::uint8_t>({1, 2}));
                EXPECT_TRUE(d == 0 || d == 7);
            }
            ReleaseBlock(block);
        });
}

} // namespace
} // namespace sorvanta::testing
