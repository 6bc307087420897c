// The sums every stereo figure is made of, of a correlation step, a window
// or a whole signal (LaneSums accumulates them).
#pragma once

#include <optional>

namespace sorvanta::host::analysis {

struct ChannelSums {
    double leftSquares = 0.0;
    double rightSquares = 0.0;
    double products = 0.0;     // left × right
    // Kept apart rather than derived from the three above, which would
    // lose a near-mono signal's side in the rounding of a difference.
    double midSquares = 0.0;   // M = (L + R) / 2
    double sideSquares = 0.0;  // S = (L − R) / 2

    void Add(double left, double right)
    {
        const double mid = (left + right) * 0.5;
        const double side = (left - right) * 0.5;
        leftSquares += left * left;
        rightSquares += right * right;
        products += left * right;
        midSquares += mid * mid;
        sideSquares += side * side;
    }
    void Add(const ChannelSums& other)
    {
        leftSquares += other.leftSquares;
        rightSquares += other.rightSquares;
        products += other.products;
        midSquares += other.midSquares;
        sideSquares += other.sideSquares;
    }

    // Mean square of the two channels, in units of full scale squared.
    double MeanSquare(double frames) const { return frames > 0 ? (leftSquares + rightSquares) / (2.0 * frames) : 0.0; }

    // Σ L·R / sqrt(Σ L² · Σ R²); nullopt when either channel is silent.
    std::optional<double> Correlation() const;
    // Σ S² / Σ M² in dB.
    std::optional<double> SideToMidDb() const;
    // Σ L² / Σ R² in dB.
    std::optional<double> BalanceDb() const;
    // Σ M² against the mean of Σ L² and Σ R², in dB.
    std::optional<double> MonoChangeDb() const;
};

} // namespace sorvanta::host::analysis
