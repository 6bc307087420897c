// What a picture of a stereo signal is drawn from, gathered as the signal
// streams past in fixed memory: a goniometer's hit counts on a square grid
// that scales to the signal, and the correlation over time, merged into
// coarser points whenever the series outgrows kMaxCorrelationPoints.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/analysis/correlation_windows.h"

namespace sorvanta::host::analysis {

// Goniometer grid cells per side; the picture draws one pixel per cell.
constexpr int kGoniometerCells = 360;
static_assert(kGoniometerCells % 4 == 0, "doubling the scale merges cells in pairs about the centre");
// The grid's edge lies at a power of two of full scale: the smallest that
// holds every sample, within these (2^-16 is a 16-bit file's last step;
// beyond 2^4, samples fall into the outermost cells).
constexpr int kSmallestScaleExponent = -16;
constexpr int kLargestScaleExponent = 4;
constexpr std::size_t kMaxCorrelationPoints = 1024;

// The correlation of the windows merged into one plotted point; a point
// with no window above the gate is a gap.
struct CorrelationPoint {
    double sum = 0.0;
    double min = 1.0;
    double max = -1.0;
    std::uint32_t count = 0;

    double Mean() const { return count > 0 ? sum / count : 0.0; }
};

class StereoPicture {
public:
    // With `ownWindows`, Add() also cuts the signal into correlation
    // windows; without, the caller hands them to AddWindow() (a meter of
    // the same signal already cuts them).
    explicit StereoPicture(int sampleRate, bool ownWindows = true);
    StereoPicture(const StereoPicture&) = delete;
    StereoPicture& operator=(const StereoPicture&) = delete;

    // Samples in units of full scale; `right` null for a mono signal.
    void Add(const double* left, const double* right, std::size_t frames);
    // The next correlation window of the signal, in order.
    void AddWindow(const ChannelSums& window);

    // Hits of cell (column, row); row 0 is the top. Column runs with
    // (R − L) / 2, row with (L + R) / 2 from +Scale() at the top to
    // −Scale() at the bottom, so that a mono signal lies on the vertical
    // axis and an anti-phase one on the horizontal axis. NaN and infinite
    // samples are left out.
    std::uint64_t Hits(int column, int row) const;
    std::uint64_t MostHits() const;
    // Where the grid's edges lie, in units of full scale: 2^ScaleExponent().
    double Scale() const { return std::ldexp(1.0, scaleExponent_); }
    int ScaleExponent() const { return scaleExponent_; }

    const std::vector<CorrelationPoint>& Correlation() const { return points_; }
    // Seconds of signal each point of Correlation() covers.
    double SecondsPerPoint() const;
    double Seconds() const { return sampleRate_ > 0 ? static_cast<double>(frames_) / sampleRate_ : 0.0; }

private:
    // Doubles the scale until `magnitude` lies inside the grid. Every cell
    // maps onto one of the coarser grid, since the scale is a power of
    // two and the centre a cell boundary: the counts are those the coarser
    // grid would have had from the start.
    void Cover(double magnitude);

    int sampleRate_;
    int scaleExponent_ = kSmallestScaleExponent;
    std::uint64_t hitCount_ = 0;
    std::uint64_t frames_ = 0;
    std::vector<std::uint64_t> hits_;
    std::uint64_t windowFrames_;
    std::optional<CorrelationWindows> windows_;
    std::vector<CorrelationPoint> points_;
    std::uint32_t windowsPerPoint_ = 1;
    std::uint32_t windowsInLast_ = 0;
};

// The grid cell of a coordinate in -1 .. +1 (clamped).
int GoniometerCell(double coordinate);

} // namespace sorvanta::host::analysis
