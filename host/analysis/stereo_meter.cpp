#include "host/analysis/stereo_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace sorvanta::host::analysis {
double LinearToDb(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

StereoMeter::StereoMeter(int channels, int sampleRate, double integerSteps)
    : channels_(channels),
      sampleRate_(sampleRate),
      integerSteps_(integerSteps),
      clipLevel_(integerSteps > 0.0 ? (integerSteps - 1.0) / integerSteps : 1.0),
      windows_(sampleRate, [this](std::uint64_t start, const ChannelSums& window) { OnWindow(start, window); }),
      loudness_(std::make_unique<LoudnessWorker>(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                                                 EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM))
{
    for (int channel = 0; channel < channels; ++channel) {
        truePeaks_.push_back(
            std::make_unique<LoudnessWorker>(1u, static_cast<unsigned long>(sampleRate), EBUR128_MODE_TRUE_PEAK));
    }
}

StereoMeter::~StereoMeter() = default;

void StereoMeter::Add(const double* left, const double* right, std::size_t frames)
{
    const double* other = channels_ == 2 && right != nullptr ? right : left;
    for (std::size_t i = 0; i < frames; ++i) {
        const double l = left[i];
        const double r = other[i];
        whole_.Add(l, r);
        const double magnitude = std::fmax(std::fabs(l), std::fabs(r));
        peak_ = std::fmax(peak_, magnitude);
        if (Clipped(l)) ++clipped_;
        if (channels_ == 2 && Clipped(r)) ++clipped_;
    }
    windows_.Add(left, other, frames);

    loudness_->Add(left, other, frames);
    truePeaks_[0]->Add(left, nullptr, frames);
    if (channels_ == 2) truePeaks_[1]->Add(other, nullptr, frames);
    frames_ += frames;
}

bool StereoMeter::Clipped(double sample) const
{
    if (integerSteps_ <= 0.0) return std::fabs(sample) >= 1.0;
    // The step it is written as, rounded as the host rounds (to nearest,
    // ties to even), before saturation.
    const double step = std::nearbyint(sample * integerSteps_);
    return step >= integerSteps_ - 1.0 || step <= -integerSteps_;
}

void StereoMeter::OnWindow(std::uint64_t startFrame, const ChannelSums& window)
{
    const auto correlation = windows_.GatedCorrelation(window);
    if (correlation && (!worstCorrelation_ || *correlation < *worstCorrelation_)) {
        worstCorrelation_ = correlation;
        worstStartFrame_ = startFrame;
    }
}

StereoFigures StereoMeter::Figures() const
{
    StereoFigures figures;
    figures.channels = channels_;
    figures.sampleRate = sampleRate_;
    figures.frames = frames_;
    figures.correlation = whole_.Correlation();
    figures.sideToMidDb = whole_.SideToMidDb();
    figures.balanceDb = whole_.BalanceDb();
    figures.monoChangeDb = whole_.MonoChangeDb();
    if (worstCorrelation_) {
        figures.worstWindowCorrelation = worstCorrelation_;
        figures.worstWindowStartSeconds = static_cast<double>(worstStartFrame_) / sampleRate_;
    } else if (frames_ < windows_.WindowFrames()) {
        // Too short for a single window: the whole signal is the window.
        figures.worstWindowCorrelation = figures.correlation;
        if (figures.correlation) figures.worstWindowStartSeconds = 0.0;
    }
    figures.samplePeak = peak_;
    figures.clipLevel = clipLevel_;
    figures.clippedSamples = clipped_;

    // libebur128 reads its states through non-const pointers only.
    double loudness = 0.0;
    auto* state = const_cast<ebur128_state*>(loudness_->Drained());
    if (ebur128_loudness_global(state, &loudness) == EBUR128_SUCCESS && std::isfinite(loudness)) {
        figures.integratedLufs = loudness;
    }
    for (const auto& worker : truePeaks_) {
        double truePeak = 0.0;
        if (ebur128_true_peak(const_cast<ebur128_state*>(worker->Drained()), 0, &truePeak) == EBUR128_SUCCESS) {
            figures.truePeak = std::fmax(figures.truePeak, truePeak);
        }
    }
    // The oversampled peak is never below the samples themselves.
    figures.truePeak = std::fmax(figures.truePeak, peak_);
    return figures;
}

} // namespace sorvanta::host::analysis
