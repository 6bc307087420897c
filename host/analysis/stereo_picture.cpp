#include "host/analysis/stereo_picture.h"

#include <algorithm>
#include <cmath>

#include "host/analysis/stereo_figures.h"

namespace sorvanta::host::analysis {

int GoniometerCell(double coordinate)
{
    // (coordinate + 1) / 2 of the way across; 0 lands exactly on the middle
    // cell, which the picture centres on its axis. Within the range the
    // position is not negative, so truncation is the floor, without a
    // library call.
    if (!(coordinate > -1.0)) return 0;  // also NaN
    if (coordinate >= 1.0) return kGoniometerCells - 1;
    return static_cast<int>((coordinate + 1.0) * (0.5 * kGoniometerCells));
}

StereoPicture::StereoPicture(int sampleRate, bool ownWindows)
    : sampleRate_(sampleRate),
      hits_(static_cast<std::size_t>(kGoniometerCells) * kGoniometerCells),
      windowFrames_(CorrelationWindows::WindowFramesAt(sampleRate))
{
    if (ownWindows) windows_.emplace(sampleRate, [this](std::uint64_t, const ChannelSums& window) { AddWindow(window); });
    points_.reserve(kMaxCorrelationPoints);
}

void StereoPicture::Add(const double* left, const double* right, std::size_t frames)
{
    const double* other = right != nullptr ? right : left;
    double inverse = std::ldexp(1.0, -scaleExponent_);
    for (std::size_t i = 0; i < frames; ++i) {
        // A NaN or infinity has no place on the grid; the figures count it.
        if (!std::isfinite(left[i]) || !std::isfinite(other[i])) continue;
        const double side = (other[i] - left[i]) * 0.5;
        const double mid = (left[i] + other[i]) * 0.5;
        const double magnitude = std::fmax(std::fabs(side), std::fabs(mid));
        if (magnitude * inverse >= 1.0 && scaleExponent_ < kLargestScaleExponent) {
            Cover(magnitude);
            inverse = std::ldexp(1.0, -scaleExponent_);
        }
        // Scaling by a power of two is exact, so each sample lands where
        // it would on a grid of the final scale. Rows count down from the
        // top: the mid axis is negated rather than mirrored, so that 0
        // stays in the middle cell.
        const int column = GoniometerCell(side * inverse);
        const int row = GoniometerCell(-mid * inverse);
        ++hits_[static_cast<std::size_t>(row) * kGoniometerCells + static_cast<std::size_t>(column)];
        ++hitCount_;
    }
    if (windows_) windows_->Add(left, other, frames);
    frames_ += frames;
}

void StereoPicture::Cover(double magnitude)
{
    int exponent = scaleExponent_;
    while (exponent < kLargestScaleExponent && magnitude >= std::ldexp(1.0, exponent)) ++exponent;
    if (hitCount_ == 0) {
        scaleExponent_ = exponent;
        return;
    }
    constexpr std::size_t n = kGoniometerCells;
    for (; scaleExponent_ < exponent; ++scaleExponent_) {
        // Cell i of a side goes to n / 4 + i / 2: the outer half of the
        // grid empties into the inner half.
        std::vector<std::uint64_t> coarser(n * n, 0);
        for (std::size_t row = 0; row < n; ++row) {
            for (std::size_t column = 0; column < n; ++column) {
                coarser[(n / 4 + row / 2) * n + n / 4 + column / 2] += hits_[row * n + column];
            }
        }
        hits_.swap(coarser);
    }
}

std::uint64_t StereoPicture::Hits(int column, int row) const
{
    return hits_[static_cast<std::size_t>(row) * kGoniometerCells + static_cast<std::size_t>(column)];
}

std::uint64_t StereoPicture::MostHits() const { return *std::max_element(hits_.begin(), hits_.end()); }

double StereoPicture::SecondsPerPoint() const
{
    return static_cast<double>(windowsPerPoint_) * kCorrelationStepMs / 1000.0;
}

void StereoPicture::AddWindow(const ChannelSums& window)
{
    if (points_.empty() || windowsInLast_ == windowsPerPoint_) {
        if (points_.size() == kMaxCorrelationPoints) {
            // Halve the resolution: pairs of points become one.
            for (std::size_t i = 0; i < points_.size() / 2; ++i) {
                const CorrelationPoint& a = points_[2 * i];
                const CorrelationPoint& b = points_[2 * i + 1];
                points_[i] = {a.sum + b.sum, std::min(a.min, b.min), std::max(a.max, b.max), a.count + b.count};
            }
            points_.resize(points_.size() / 2);
            windowsPerPoint_ *= 2;
        }
        points_.emplace_back();
        windowsInLast_ = 0;
    }
    ++windowsInLast_;
    const auto correlation = GatedCorrelation(window, windowFrames_);
    if (!correlation) return;
    CorrelationPoint& point = points_.back();
    point.sum += *correlation;
    point.min = std::min(point.min, *correlation);
    point.max = std::max(point.max, *correlation);
    ++point.count;
}

} // namespace sorvanta::host::analysis
