/*
 * Translates between encoding names, SampleEncoding values and libsndfile subtype codes, and
 * derives full scale, bit width and wording from those codes. One name table serves parsing,
 * listing and the reverse lookup, which goes through SubtypesFor instead of a second table.
 * Functions that take a subtype mask off the container bits first, so a whole SF_INFO format value
 * works as well.
 */
#include "host/files/sample_encoding.h"

#include <sndfile.h>

#include <array>
#include <cmath>

namespace sorvanta::host {
namespace {

struct EncodingName {
    SampleEncoding encoding;
    const char* name;
};

// Row order is the order SampleEncodingNames lists. A new encoding needs a row here and a case in
// SubtypesFor, or its name is rejected.
constexpr std::array<EncodingName, 6> kEncodingNames{{
    {SampleEncoding::Pcm8, "pcm8"},
    {SampleEncoding::Pcm16, "pcm16"},
    {SampleEncoding::Pcm24, "pcm24"},
    {SampleEncoding::Pcm32, "pcm32"},
    {SampleEncoding::Float, "float"},
    {SampleEncoding::Double, "double"},
}};

} // namespace

std::optional<SampleEncoding> ParseSampleEncoding(const std::string& name)
{
    for (const auto& entry : kEncodingNames) {
        if (name == entry.name) return entry.encoding;
    }
    return std::nullopt;
}

std::string SampleEncodingNames()
{
    std::string names;
    for (const auto& entry : kEncodingNames) {
        if (!names.empty()) names += ", ";
        names += entry.name;
    }
    return names;
}

std::optional<std::string> EncodingNameOf(int subtype)
{
    for (const auto& entry : kEncodingNames) {
        // Signed and unsigned 8-bit PCM both come back as "pcm8", since each candidate subtype is
        // tried.
        for (int candidate : SubtypesFor(entry.encoding)) {
            if (candidate == (subtype & SF_FORMAT_SUBMASK)) return entry.name;
        }
    }
    return std::nullopt;
}

std::vector<int> SubtypesFor(SampleEncoding encoding)
{
    switch (encoding) {
    case SampleEncoding::Pcm8: return {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8};
    case SampleEncoding::Pcm16: return {SF_FORMAT_PCM_16};
    case SampleEncoding::Pcm24: return {SF_FORMAT_PCM_24};
    case SampleEncoding::Pcm32: return {SF_FORMAT_PCM_32};
    case SampleEncoding::Float: return {SF_FORMAT_FLOAT};
    case SampleEncoding::Double: return {SF_FORMAT_DOUBLE};
    }
    return {};
}

std::optional<double> IntegerFullScale(int subtype)
{
    switch (subtype & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 128.0;
    case SF_FORMAT_PCM_16: return 32768.0;
    case SF_FORMAT_PCM_24: return 8388608.0;
    case SF_FORMAT_PCM_32: return 2147483648.0;
    default: return std::nullopt;
    }
}

std::optional<int> SampleBits(int subtype)
{
    switch (subtype & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT: return 32;
    case SF_FORMAT_DOUBLE: return 64;
    default: break;
    }
    // The logarithm undoes 2^(bits-1): 32768 gives 15, plus 1 makes 16 bits. Codecs have no full
    // scale and end at nullopt.
    if (const auto fullScale = IntegerFullScale(subtype)) return static_cast<int>(std::log2(*fullScale)) + 1;
    return std::nullopt;
}

std::string DescribeSubtype(int subtype)
{
    switch (subtype & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return "8-bit PCM";
    case SF_FORMAT_PCM_16: return "16-bit PCM";
    case SF_FORMAT_PCM_24: return "24-bit PCM";
    case SF_FORMAT_PCM_32: return "32-bit PCM";
    case SF_FORMAT_FLOAT: return "32-bit float";
    case SF_FORMAT_DOUBLE: return "64-bit float";
    default: break;
    }
    // Codecs take libsndfile's own name for the subtype; this query needs no open file, hence the
    // null handle.
    SF_FORMAT_INFO info{};
    info.format = subtype & SF_FORMAT_SUBMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr) return info.name;
    return "unknown encoding";
}

} // namespace sorvanta::host
