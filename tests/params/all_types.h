// One variable of each of the seven types, moved to and from a store in
// one call: the way a caller of the reader and writer lays them out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "include/sorvanta.h"
#include "nodes/scoped_xml_string.h"
#include "params/lss_block.h"
#include "params/parameter_store.h"

namespace sorvanta::testing {

// The store arguments of one call.
struct StoreArguments {
    const char* iniFile = nullptr;
    const char* sectionOrSubKey = nullptr;
    SorvantaKey parentKey = nullptr;
    XmlNode* node = nullptr;
};

struct AllTypes {
    static constexpr const char* kNames[] = {"U", "D", "I", "F", "G", "S", "B"};
    static constexpr const char* kTypes = "UINT DWORD INT FLOAT DOUBLE STRING LSS";

    std::uint32_t u = 0;
    std::uint32_t d = 0;
    std::int32_t i = 0;
    float f = 0.0f;
    double g = 0.0;
    ScopedXmlString s;
    LssBlock b{0, nullptr};

    AllTypes() = default;
    AllTypes(const AllTypes&) = delete;
    AllTypes& operator=(const AllTypes&) = delete;
    ~AllTypes() { ReleaseBlock(b); }

    // Values that every text form changes or keeps in a known way.
    static void FillSample(AllTypes& v);
    // Checks that these are the sample's values as a store gives them
    // back, with the double as the store keeps it.
    void ExpectSample(double storedDouble) const;

    void SetString(const std::string& text) { AssignText(s.get(), text.data(), text.size()); }
    // A block of its own, released with the variables.
    void SetBlock(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> Block() const { return {b.data, b.data + b.size}; }

    int Write(const StoreArguments& store)
    {
        return WriteParameters(store.iniFile, store.sectionOrSubKey, store.parentKey, store.node, kNames, kTypes,
                               &u, &d, &i, &f, &g, &s.get(), &b);
    }
    void Read(const StoreArguments& store)
    {
        ReadParameters(store.iniFile, store.sectionOrSubKey, store.parentKey, store.node, kNames, kTypes, &u, &d,
                       &i, &f, &g, &s.get(), &b);
    }
};

inline void AllTypes::FillSample(AllTypes& v)
{
    v.u = 4294967295u;
    v.d = 7;
    v.i = -20;
    v.f = 0.1f;
    v.g = 0.123456789;
    v.SetString("hello, world");
    v.SetBlock({0x00, 0xAB, 0x1F});
}

inline void AllTypes::ExpectSample(double storedDouble) const
{
    EXPECT_EQ(u, 4294967295u);
    EXPECT_EQ(d, 7u);
    EXPECT_EQ(i, -20);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(g, storedDouble);
    EXPECT_EQ(s.view(), "hello, world");
    EXPECT_EQ(Block(), (std::vector<std::uint8_t>{0x00, 0xAB, 0x1F}));
}

inline void AllTypes::SetBlock(const std::vector<std::uint8_t>& bytes)
{
    ReleaseBlock(b);
    b.data = NewBlockData(static_cast<std::uint32_t>(bytes.size()));
    b.size = static_cast<std::uint32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), b.data);
}

} // namespace sorvanta::testing
