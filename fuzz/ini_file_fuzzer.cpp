// The native build's profile (INI) files as a hostile user may leave them:
// any bytes, any line ends, sections and keys in any case, quotes, numbers
// in every base, struct texts with wrong lengths and checksums, read
// through the profile functions, the parameter reader and LoadPreset.
//
// Beyond the sanitizers' own checks: texts come back NUL-terminated within
// the buffer; a number written as text reads back as that number; a struct
// stored reads back with its size and only with it; and setting a key
// changes what that key reads and nothing that any other key reads.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "nodes/scoped_xml_string.h"
#include "nodes/text_conversions.h"
#include "params/lss_block.h"
#include "params/parameter_store.h"
#include "platform/preset_stores.h"
#include "platform/profile_text.h"
#include "plugin/effect_settings.h"

namespace {

using namespace sorvanta;
using namespace sorvanta::platform;
using fuzzing::Check;
using fuzzing::SameTextIgnoringCase;

const std::string& ProfilePath()
{
    static const std::string path = fuzzing::ScratchFilePath("ini-file-fuzzer", "ini");
    return path;
}

void WriteFile(const std::string& text)
{
    std::FILE* file = std::fopen(ProfilePath().c_str(), "wb");
    Check(file != nullptr);
    Check(std::fwrite(text.data(), 1, text.size(), file) == text.size());
    Check(std::fclose(file) == 0);
}

// A name as files usually hold them, or anything at all.
std::string AnyName(FuzzedDataProvider& data)
{
    static const char* const kUsual[] = {"Preset", "preset", "DryOut", "EXVOL", "Delay", "FacFading",
                                         "SIZE_LSS_B", "DATA_LSS_B", ""};
    return data.ConsumeBool() ? kUsual[data.ConsumeIntegralInRange<std::size_t>(0, 8)]
                              : data.ConsumeRandomLengthString(12);
}

// Letters, digits and underscores: a name every form of the file keeps.
std::string PlainName(FuzzedDataProvider& data)
{
    std::string name = data.ConsumeRandomLengthString(10);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        c = std::isalnum(u) != 0 ? c : '_';
    }
    return name.empty() ? "k" : name;
}

// Printable without line ends or surrounding white space.
std::string PlainValue(FuzzedDataProvider& data)
{
    std::string value = data.ConsumeRandomLengthString(20);
    for (char& c : value) {
        const auto u = static_cast<unsigned char>(c);
        c = u >= 0x21 && u < 0x7F ? c : 'x';
    }
    return value;
}

// A name as the profile functions look it up: without the white space
// around it (the platform's, which counts Ctrl-Z as such).
std::string_view LookedUp(std::string_view name)
{
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; };
    while (!name.empty() && blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && blank(name.back())) name.remove_suffix(1);
    return name;
}

void ReadThroughTheFunctions(FuzzedDataProvider& data)
{
    const std::string section = AnyName(data);
    const std::string key = AnyName(data);
    ReadProfileInt(ProfilePath().c_str(), section.c_str(), key.c_str(), data.ConsumeIntegral<std::int32_t>());

    const auto capacity = data.ConsumeIntegralInRange<std::size_t>(1, 1100);
    std::vector<char> buffer(capacity, '\x7F');
    const std::size_t length =
        ReadProfileString(ProfilePath().c_str(), section.c_str(), key.c_str(), "default  ", buffer.data(), capacity);
    Check(length < capacity && buffer[length] == '\0');

    const auto size = data.ConsumeIntegralInRange<std::uint32_t>(0, 64);
    std::vector<std::uint8_t> bytes(size);
    ReadProfileStruct(ProfilePath().c_str(), section.c_str(), key.c_str(), bytes.data(), size);
}

void ReadThroughTheStore(FuzzedDataProvider& data)
{
    const std::string section = AnyName(data);
    const char* names[] = {"DryOut", "ExVol", "Delay", "FacFading", "S", "B"};
    std::uint32_t dword = 1;
    std::int32_t integer = 2;
    float single = 3.0f;
    double real = 4.0;
    ScopedXmlString string;
    LssBlock block{0, nullptr};
    ReadParameters(ProfilePath().c_str(), section.c_str(), nullptr, nullptr, names, "DWORD INT FLOAT DOUBLE STRING LSS",
                   &dword, &integer, &single, &real, &string.get(), &block);
    ReleaseBlock(block);

    EffectSettings* settings = nullptr;
    Check(Initialize(ProfilePath().c_str(), section.c_str(), nullptr, &settings) == 1);
    Check(LoadPreset(ProfilePath().c_str(), AnyName(data).c_str(), nullptr, settings) == 1);
    Free(settings);
}

void CheckTextForms(const std::string& text, FuzzedDataProvider& data)
{
    const auto number = data.ConsumeIntegral<std::int32_t>();
    Check(ProfileInteger(DecimalText(number).chars) == static_cast<std::uint32_t>(number));

    const std::vector<std::uint8_t> bytes = data.ConsumeBytes<std::uint8_t>(data.ConsumeIntegralInRange(0, 40));
    const std::string structText = ProfileStructText(bytes.data(), bytes.size());
    std::vector<std::uint8_t> decoded(bytes.size() + 1);
    Check(DecodeProfileStruct(structText, decoded.data(), bytes.size()));
    Check(std::equal(bytes.begin(), bytes.end(), decoded.begin()));
    Check(!DecodeProfileStruct(structText, decoded.data(), bytes.size() + 1));

    // Setting one key: it reads as set, and every other key as before.
    const std::string section = PlainName(data);
    const std::string key = PlainName(data);
    const std::string value = PlainValue(data);
    const std::string changed = WithProfileValue(text, section, key, value);
    const std::optional<std::string_view> got = FindProfileValue(changed, section, key);
    Check(got.has_value() && *got == value);
    for (int probe = 0; probe < 4; ++probe) {
        const std::string otherSection = data.ConsumeBool() ? section : AnyName(data);
        const std::string otherKey = AnyName(data);
        if (SameTextIgnoringCase(LookedUp(otherSection), section) && SameTextIgnoringCase(LookedUp(otherKey), key)) {
            continue;
        }
        Check(FindProfileValue(text, otherSection, otherKey) == FindProfileValue(changed, otherSection, otherKey));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const std::string text = data.ConsumeRandomLengthString(3000);
    WriteFile(text);
    for (int query = 0; query < 4; ++query) ReadThroughTheFunctions(data);
    ReadThroughTheStore(data);
    CheckTextForms(text, data);
    std::remove(ProfilePath().c_str());
    return 0;
}
