// What the host reports about a stereo signal: its phase correlation,
// width, balance, mono compatibility, peaks and loudness. The definitions,
// with their units, are in the README ("Figures"); each is computed from
// sums over the whole signal, so that one pass over a file of any length
// gives them all.
#pragma once

#include <cstdint>
#include <optional>

namespace sorvanta::host::analysis {

// Correlation is measured over windows of this length, stepping by
// kCorrelationStepMs, as a loudness meter steps its momentary windows.
constexpr int kCorrelationWindowMs = 400;
constexpr int kCorrelationStepMs = 100;
// Windows quieter than this (mean square of both channels, in dB below
// full scale) are left out of the worst window: the correlation of a
// faded-out tail is that of its noise floor, not of the music.
constexpr double kCorrelationGateDb = -70.0;

struct StereoFigures {
    int channels = 0;
    int sampleRate = 0;
    std::uint64_t frames = 0;

    // Undefined (nullopt) where the formula would divide by zero, i.e. for
    // silence; the dB figures may be minus infinity (a channel, or the
    // side signal, is silent).
    std::optional<double> correlation;             // -1 .. +1
    std::optional<double> worstWindowCorrelation;  // -1 .. +1
    std::optional<double> worstWindowStartSeconds; // s
    std::optional<double> sideToMidDb;             // dB
    std::optional<double> balanceDb;               // dB, positive: left louder
    std::optional<double> monoChangeDb;            // dB, mono fold-down against stereo

    // NaN and infinite samples, over both channels. The other figures
    // measure them as silence (0), and none of them is counted as clipped.
    std::uint64_t nonFiniteSamples = 0;
    double samplePeak = 0.0;           // linear, full scale 1.0; 0 when no sample is finite
    double clipLevel = 1.0;            // linear: the format's largest value
    std::uint64_t clippedSamples = 0;  // samples whose magnitude reaches clipLevel
    // Measured only when asked for (they cost far more than the rest):
    bool loudnessMeasured = false;
    std::optional<double> integratedLufs;  // LUFS; nullopt also below the absolute gate
    std::optional<double> truePeak;        // linear, full scale 1.0

    // Some sample was finite, or there were none: a signal of nothing but
    // NaN and infinities has no peak to speak of.
    bool HasFiniteSample() const
    {
        return frames == 0 || nonFiniteSamples < frames * static_cast<std::uint64_t>(channels);
    }
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0.0; }
};

// 20 log10(linear): dBFS for a peak; minus infinity for 0.
double LinearToDb(double linear);

} // namespace sorvanta::host::analysis
