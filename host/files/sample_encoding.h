// Sample formats: the names --encoding accepts, how they map onto
// libsndfile's subtypes, and the full scale of integer PCM.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvanta::host {

enum class SampleEncoding { Pcm8, Pcm16, Pcm24, Pcm32, Float, Double };

// Every encoding, narrowest first.
inline constexpr SampleEncoding kSampleEncodings[] = {SampleEncoding::Pcm8,  SampleEncoding::Pcm16,
                                                      SampleEncoding::Pcm24, SampleEncoding::Pcm32,
                                                      SampleEncoding::Float, SampleEncoding::Double};

// "pcm16" and the like; nullopt for an unknown name.
std::optional<SampleEncoding> ParseSampleEncoding(const std::string& name);

// The accepted names, for messages and --help: "pcm8, pcm16, ...".
std::string SampleEncodingNames();

// The name --encoding chooses `subtype` by ("pcm16"); nullopt for the
// encodings it has no name for (codecs).
std::optional<std::string> EncodingNameOf(int subtype);

// The libsndfile subtypes (SF_FORMAT_PCM_16 ...) that store `encoding`, in
// order of preference: 8-bit PCM is signed in some containers and unsigned
// in others.
std::vector<int> SubtypesFor(SampleEncoding encoding);

// For plain integer PCM subtypes, the value of full scale (2^(bits-1)):
// samples are read and written unnormalised and scaled by it, an exact
// power of two, so that integers survive the trip through 64-bit floats
// bit for bit. nullopt for every other subtype (floats, codecs), which
// libsndfile's own normalisation handles.
std::optional<double> IntegerFullScale(int subtype);

// Bits each sample carries: the PCM width, 32 for float, 64 for double;
// nullopt for codecs, whose precision is not a number of bits.
std::optional<int> SampleBits(int subtype);

// "16-bit PCM", "32-bit float", "Vorbis", ...
std::string DescribeSubtype(int subtype);

} // namespace sorvanta::host
