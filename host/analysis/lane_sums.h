// The sums of one correlation step as they accumulate: each sum split into
// four lanes, frame i of the step going to lane i mod 4, so that a block
// is summed four frames at a time in vector registers rather than one
// frame at a time through a chain of additions. Which lane a frame joins
// depends only on its place in the step, and the lanes are combined in a
// fixed order, so the sums do not depend on how the signal was cut into
// blocks, nor on the processor: every path makes the same additions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/analysis/channel_sums.h"
#include "host/analysis/sample_extremes.h"

namespace sorvanta::host::analysis {

class LaneSums {
public:
    // How the frames are summed: the fastest way the processor has, or one
    // chosen by the tests, which hold every path to the scalar one.
    enum class Path { Best, Avx512, Avx, Sse2, Scalar };
    static bool Has(Path path);

    // Adds `frames` frames; `right` may equal `left` (a mono signal). When
    // given, `extremes` sees every sample of `left` and, unless it is the
    // same array, of `right`, in the same pass.
    void Add(const double* left, const double* right, std::size_t frames, SampleExtremes* extremes = nullptr,
             Path path = Path::Best);

    // Add() where every sample is finite. False, with nothing added and
    // `extremes` as they were, when a sample is NaN or infinite, and when
    // the sums are already too large to tell: a NaN or infinite sample
    // makes the sum of its channel's squares NaN or infinite, which a
    // sum of finite squares becomes only past the largest double.
    bool AddIfFinite(const double* left, const double* right, std::size_t frames,
                     SampleExtremes* extremes = nullptr, Path path = Path::Best);

    // The lanes combined: ((lane 0 + lane 1) + (lane 2 + lane 3)) per sum.
    ChannelSums Combined() const;

    void Clear() { *this = LaneSums(); }

private:
    static constexpr std::size_t kLanes = 4;

    void AddOne(double left, double right);
    bool SquaresFinite() const;

    // Index order: lane.
    alignas(32) double leftSquares_[kLanes] = {};
    alignas(32) double rightSquares_[kLanes] = {};
    alignas(32) double products_[kLanes] = {};
    alignas(32) double midSquares_[kLanes] = {};
    alignas(32) double sideSquares_[kLanes] = {};
    std::uint64_t frames_ = 0;  // added so far: the next frame's lane is frames_ % kLanes

    friend struct LaneSumsKernels;
};

} // namespace sorvanta::host::analysis
