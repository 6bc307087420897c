// The parameter reader and writer driven by a hostile caller's type list:
// any tokens in any letter case, runs of spaces, lists of any length, and
// any names, including ones that collide without regard to case or with
// the entries a block adds.
//
// Beyond the sanitizers' own checks: the walk yields exactly the tokens the
// list's rules give, each token takes one name and one pointer (an
// unknown one changing nothing behind its pointer), and what is written to
// a node reads back as its text form gives it, for every entry whose name
// no other entry shares. The profile and registry stores get the same
// lists for their own checks of memory and leaks.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "nodes/node_lifetime.h"
#include "nodes/scoped_xml_string.h"
#include "nodes/text_conversions.h"
#include "params/lss_block.h"
#include "params/parameter_store.h"
#include "params/type_list.h"

namespace {

using namespace sorvanta;
using fuzzing::Check;
using fuzzing::SameTextIgnoringCase;

// Calls pass this many pointers; longer lists are walked on their own.
constexpr std::size_t kPointers = 24;
constexpr std::uint64_t kUntouched = 0x5EED5EED5EED5EEDull;

// The list's tokens by its rules: only the space separates, a space at the
// very end ends the list, NUL ends the text.
std::vector<std::string> Tokens(const char* list)
{
    std::vector<std::string> tokens;
    const std::string_view text(list);
    if (text.empty()) return tokens;
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = text.find(' ', start);
        tokens.emplace_back(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos || space + 1 == text.size()) return tokens;
        start = space + 1;
    }
}

enum class Kind { Dword, Int, Float, Double, String, Block, None };

Kind KindOf(const std::string& token)
{
    if (SameTextIgnoringCase(token, "uint") || SameTextIgnoringCase(token, "dword")) return Kind::Dword;
    if (SameTextIgnoringCase(token, "int")) return Kind::Int;
    if (SameTextIgnoringCase(token, "float")) return Kind::Float;
    if (SameTextIgnoringCase(token, "double")) return Kind::Double;
    if (SameTextIgnoringCase(token, "string")) return Kind::String;
    if (SameTextIgnoringCase(token, "lss")) return Kind::Block;
    return Kind::None;
}

// One variable of every kind; each token's pointer goes to the one its
// kind names.
struct Slot {
    std::uint32_t dword = 0;
    std::int32_t integer = 0;
    float single = 0.0f;
    double real = 0.0;
    ScopedXmlString string;
    LssBlock block{0, nullptr};
    std::uint64_t untouched = kUntouched;

    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() { ReleaseBlock(block); }

    void* For(Kind kind)
    {
        switch (kind) {
        case Kind::Dword: return &dword;
        case Kind::Int: return &integer;
        case Kind::Float: return &single;
        case Kind::Double: return &real;
        case Kind::String: return &string.get();
        case Kind::Block: return &block;
        case Kind::None: break;
        }
        return &untouched;
    }
};

struct Call {
    std::vector<std::string> names;
    std::vector<Kind> kinds;
    std::string typeList;
};

struct Variables {
    std::array<Slot, kPointers> slots;
    std::array<void*, kPointers> pointers{};

    explicit Variables(const Call& call)
    {
        for (std::size_t i = 0; i < kPointers; ++i) {
            pointers[i] = slots[i].For(i < call.kinds.size() ? call.kinds[i] : Kind::None);
        }
    }
};

struct StoreArguments {
    const char* iniFile;
    const char* section;
    SorvantaKey key;
    XmlNode* node;
};

// The reader and writer take one pointer per token after the list.
#define SORVANTA_POINTERS(p)                                                                                  \
    p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15], p[16], \
        p[17], p[18], p[19], p[20], p[21], p[22], p[23]

std::int32_t Write(const StoreArguments& s, const Call& call, const char* const* names, Variables& v)
{
    return WriteParameters(s.iniFile, s.section, s.key, s.node, names, call.typeList.c_str(),
                           SORVANTA_POINTERS(v.pointers));
}

void Read(const StoreArguments& s, const Call& call, const char* const* names, Variables& v)
{
    ReadParameters(s.iniFile, s.section, s.key, s.node, names, call.typeList.c_str(), SORVANTA_POINTERS(v.pointers));
}

void Fill(Slot& slot, FuzzedDataProvider& data)
{
    slot.dword = data.ConsumeIntegral<std::uint32_t>();
    slot.integer = data.ConsumeIntegral<std::int32_t>();
    slot.single = data.ConsumeFloatingPoint<float>();
    slot.real = data.ConsumeFloatingPoint<double>();
    const std::string text = data.ConsumeRandomLengthString(40);
    Check(AssignText(slot.string.get(), text.data(), text.size()));
    const std::vector<std::uint8_t> bytes = data.ConsumeBytes<std::uint8_t>(data.ConsumeIntegralInRange(0, 40));
    ReleaseBlock(slot.block);
    slot.block = LssBlock{static_cast<std::uint32_t>(bytes.size()), NewBlockData(static_cast<std::uint32_t>(bytes.size()))};
    Check(slot.block.data != nullptr);
    std::copy(bytes.begin(), bytes.end(), slot.block.data);
}

// The names under which entry `index` keeps its value in a node.
std::vector<std::string> StoredNames(const Call& call, std::size_t index)
{
    const std::string name = call.names[index].c_str(); // names end at their NUL
    if (call.kinds[index] == Kind::None) return {};
    if (call.kinds[index] == Kind::Block) return {"SIZE_LSS_" + name, "DATA_LSS_" + name};
    return {name};
}

bool SharesAName(const Call& call, std::size_t index)
{
    for (const std::string& mine : StoredNames(call, index)) {
        for (std::size_t other = 0; other < call.kinds.size(); ++other) {
            if (other == index) continue;
            for (const std::string& theirs : StoredNames(call, other)) {
                if (SameTextIgnoringCase(mine, theirs)) return true;
            }
        }
    }
    return false;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void CheckNodeRoundTrip(const Call& call, const char* const* names, FuzzedDataProvider& data)
{
    OwnedXmlNode node = MakeXmlNode("Preset");
    Check(node != nullptr);
    const StoreArguments store{nullptr, nullptr, nullptr, node.get()};
    Variables written(call);
    for (Slot& slot : written.slots) Fill(slot, data);
    Check(Write(store, call, names, written) == 1);

    Variables read(call);
    Read(store, call, names, read);
    for (std::size_t i = 0; i < kPointers; ++i) {
        const Slot& w = written.slots[i];
        const Slot& r = read.slots[i];
        Check(r.untouched == kUntouched && w.untouched == kUntouched);
        if (i >= call.kinds.size() || SharesAName(call, i)) continue;
        switch (call.kinds[i]) {
        case Kind::Dword: Check(r.dword == w.dword); break;
        case Kind::Int: Check(r.integer == w.integer); break;
        case Kind::Float: {
            const float want = static_cast<float>(ParseDouble(GeneralText(w.single).chars));
            Check(std::memcmp(&r.single, &want, sizeof want) == 0);
            break;
        }
        case Kind::Double: Check(SameBits(r.real, ParseDouble(GeneralText(w.real).chars))); break;
        case Kind::String: Check(r.string.view() == w.string.view()); break;
        case Kind::Block:
            Check(r.block.size == w.block.size);
            Check(r.block.size == 0 || std::memcmp(r.block.data, w.block.data, r.block.size) == 0);
            break;
        case Kind::None: break;
        }
    }
}

// A file of this process's own for the profile store.
const std::string& ProfileFile()
{
    static const std::string path = fuzzing::ScratchFilePath("type-list-fuzzer", "ini");
    return path;
}

void ExerciseOtherStores(const Call& call, const char* const* names, FuzzedDataProvider& data)
{
    const std::string section = data.ConsumeRandomLengthString(12);
    std::remove(ProfileFile().c_str());
    const StoreArguments profile{ProfileFile().c_str(), section.c_str(), nullptr, nullptr};
    Variables values(call);
    for (Slot& slot : values.slots) Fill(slot, data);
    Write(profile, call, names, values);
    {
        Variables read(call); // a read overwrites a block's pointer without releasing it
        Read(profile, call, names, read);
    }
    std::remove(ProfileFile().c_str());

    // The stand-in registry keeps every value until the process ends, so
    // the names here come from a small set and the sub-key is always one.
    static const char* const kFewNames[] = {"a", "B", "c", "SIZE_LSS_a", "DATA_LSS_B", "", "a b", "Delay"};
    std::array<const char*, kPointers> fewNames{};
    for (std::size_t i = 0; i < kPointers; ++i) fewNames[i] = kFewNames[(i < call.names.size() ? call.names[i].size() : i) % 8];
    const StoreArguments registry{nullptr, "Software\\fuzzed", SORVANTA_KEY_CURRENT_USER, nullptr};
    Write(registry, call, fewNames.data(), values);
    Variables read(call);
    Read(registry, call, fewNames.data(), read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    Call call;
    call.typeList = data.ConsumeRandomLengthString(1500);
    const std::vector<std::string> tokens = Tokens(call.typeList.c_str());

    // The walk, over the whole list whatever its length.
    TypeListCursor cursor(call.typeList.c_str());
    std::string_view token;
    for (const std::string& want : tokens) {
        Check(cursor.Next(token));
        Check(token == want);
    }
    Check(!cursor.Next(token));

    if (tokens.size() > kPointers) return 0;
    for (const std::string& t : tokens) {
        call.kinds.push_back(KindOf(t));
        call.names.push_back(data.ConsumeBool() ? t : data.ConsumeRandomLengthString(16));
    }
    std::vector<const char*> names;
    for (const std::string& name : call.names) names.push_back(name.c_str());
    names.resize(kPointers, "unused");

    CheckNodeRoundTrip(call, names.data(), data);
    ExerciseOtherStores(call, names.data(), data);
    return 0;
}
