// Conversions between the samples a file stores and the unit-scale 64-bit
// floats the plug-in works on, each fused with the (de)interleaving that
// has to walk the block anyway, so that a block is touched once per
// direction. Integer types hold left-justified values, as libsndfile moves
// them: a 16-bit type carries 8-bit files, a 32-bit type 24-bit ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace sorvanta::host {

// How unit-scale values become a file's integers: scaled to the file's own
// width, saturated, rounded to the nearest step and shifted up into the
// type that carries them.
struct IntegerQuantiser {
    double fullScale = 0.0;  // 2^(file bits - 1)
    double justify = 1.0;    // 2^(type bits - file bits)
};

// How a stereo block is converted: the fastest the processor has, or one
// chosen by the tests, which hold every path to QuantiseSample() and to
// Deinterleave's loop.
enum class ConversionPath { Best, Avx512, Avx, Sse2, Scalar };

// The path that `wanted` comes to on this build and processor: the first
// of them it has, from `wanted` down.
ConversionPath AvailableConversionPath(ConversionPath wanted);

// Deinterleave() of a 16-bit stereo block, the stream's commonest input:
// each sample converted and scaled exactly as the loop for other types
// does, four frames at a time where the processor has AVX (the loop as
// the compiler vectorises it for SSE2 spends most of its time reordering).
void DeinterleaveStereo(const short* in, std::size_t frames, double scale, double* left, double* right,
                        ConversionPath path);

// The same for a float stereo block: each sample widened and scaled as
// the loop does, in vectors (the compiler leaves that loop scalar, and on
// a long float file it took the effect's thread longer than the mix).
void DeinterleaveStereo(const float* in, std::size_t frames, double scale, double* left, double* right,
                        ConversionPath path);

// The same for a stereo block of 32-bit integers (24- and 32-bit files).
void DeinterleaveStereo(const int* in, std::size_t frames, double scale, double* left, double* right,
                        ConversionPath path);

// InterleaveFloats() of a stereo block into a float file, in vectors:
// each sample narrowed as a single conversion rounds it.
void InterleaveStereo(std::size_t frames, const double* left, const double* right, float* out,
                      ConversionPath path);

// Spreads `frames` frames of `channels` interleaved samples into `left`
// and `right` (null for a mono stream; a mono file feeds both channels of
// a stereo stream), multiplied by `scale`.
template <typename Stored>
void Deinterleave(const Stored* in, std::size_t frames, int channels, double scale, double* left, double* right)
{
    if (channels == 2 && right != nullptr) {
        if constexpr (std::is_same_v<Stored, short> || std::is_same_v<Stored, int> || std::is_same_v<Stored, float>) {
            DeinterleaveStereo(in, frames, scale, left, right, ConversionPath::Best);
            return;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] = static_cast<double>(in[2 * i]) * scale;
            right[i] = static_cast<double>(in[2 * i + 1]) * scale;
        }
    } else if (right != nullptr) {
        for (std::size_t i = 0; i < frames; ++i) left[i] = right[i] = static_cast<double>(in[i]) * scale;
    } else {
        const auto stride = static_cast<std::size_t>(channels);
        for (std::size_t i = 0; i < frames; ++i) left[i] = static_cast<double>(in[stride * i]) * scale;
    }
}

// Float files keep every value, NaN and infinities included.
template <typename Stored>
void InterleaveFloats(std::size_t frames, const double* left, const double* right, Stored* out)
{
    if constexpr (std::is_same_v<Stored, float>) {
        if (right != nullptr) {
            InterleaveStereo(frames, left, right, out, ConversionPath::Best);
            return;
        }
    }
    if (right != nullptr) {
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = static_cast<Stored>(left[i]);
            out[2 * i + 1] = static_cast<Stored>(right[i]);
        }
    } else {
        for (std::size_t i = 0; i < frames; ++i) out[i] = static_cast<Stored>(left[i]);
    }
}

// One sample for an integer file. A NaN or an infinity has no integer
// that means anything, and the usual conversions turn it into full-scale
// negative, a loud click: it becomes silence and is counted instead.
inline bool IsFinite(double value) { return std::fabs(value) <= std::numeric_limits<double>::max(); }

// Adding and subtracting 1.5 * 2^52 rounds to the nearest integer, ties to
// even, which is exact for every value within the saturated range; every
// path of the conversion rounds with it.
inline constexpr double kRoundingShift = 6755399441055744.0;

inline std::int32_t QuantiseSample(double unit, const IntegerQuantiser& q)
{
    double value = IsFinite(unit) ? unit * q.fullScale : 0.0;
    value = std::max(value, -q.fullScale);
    value = std::min(value, q.fullScale - 1.0);
    value = (value + kRoundingShift) - kRoundingShift;
    return static_cast<std::int32_t>(value * q.justify);
}


// Whether this build on this processor has `path` (Best it always has).
bool HasConversionPath(ConversionPath path);

// QuantiseSample() over a block (`right` null for mono), returning how
// many samples were not finite.
std::uint64_t InterleaveIntegers(std::size_t frames, const double* left, const double* right,
                                 const IntegerQuantiser& q, short* out, ConversionPath path = ConversionPath::Best);
std::uint64_t InterleaveIntegers(std::size_t frames, const double* left, const double* right,
                                 const IntegerQuantiser& q, int* out, ConversionPath path = ConversionPath::Best);

} // namespace sorvanta::host
