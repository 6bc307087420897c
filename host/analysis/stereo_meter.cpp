#include "host/analysis/stereo_meter.h"

#include "host/analysis/finite_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace sorvanta::host::analysis {

double LinearToDb(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

StereoMeter::StereoMeter(int channels, int sampleRate, double integerSteps, bool loudness,
                         const MeasuringThreads& threads, CorrelationWindows::WindowHandler alsoOnWindow)
    : channels_(channels),
      sampleRate_(sampleRate),
      clipLevel_(integerSteps > 0.0 ? (integerSteps - 1.0) / integerSteps : 1.0),
      // Integer samples are written rounded to the nearest step, ties to
      // even, then saturated: with full scale n (a power of two, so these
      // are exact), a sample lands on the largest step n - 1 (odd) from
      // above n - 1.5, and on the smallest, -n (even), from -n + 0.5 down.
      // In floating point, magnitude 1 and beyond.
      extremes_(integerSteps > 0.0 ? (integerSteps - 1.5) / integerSteps : std::nextafter(1.0, 0.0),
                integerSteps > 0.0 ? (0.5 - integerSteps) / integerSteps : -1.0),
      alsoOnWindow_(std::move(alsoOnWindow)),
      windows_(sampleRate,
               [this](std::uint64_t start, const ChannelSums& window) {
                   OnWindow(start, window);
                   if (alsoOnWindow_) alsoOnWindow_(start, window);
               }),
      loudness_(loudness ? std::make_unique<LoudnessWorker>(static_cast<unsigned>(channels), sampleRate,
                                                                threads.ofTheirOwn)
                          : nullptr),
      truePeak_(loudness ? std::make_unique<TruePeakMeter>(static_cast<unsigned>(channels), threads.truePeakWorkers,
                                                               threads.ofTheirOwn)
                          : nullptr)
{
}

StereoMeter::~StereoMeter() = default;

void StereoMeter::Add(const double* left, const double* right, std::size_t frames)
{
    const bool stereo = channels_ == 2 && right != nullptr;
    if (!loudness_) {
        // The step sums show a non-finite sample themselves, which spares
        // clean audio a scan of every sample; from the step that holds one
        // on, the block is scanned and cleaned as below. Loudness and true
        // peak need the cleaned block whole, so they always scan.
        const std::size_t clean = windows_.AddWhileFinite(left, stereo ? right : nullptr, frames, &extremes_);
        frames_ += clean;
        if (clean == frames) return;
        left += clean;
        if (right != nullptr) right += clean;
        frames -= clean;
    }
    const std::size_t nonFiniteLeft = CountNonFinite(left, frames);
    const std::size_t nonFiniteRight = stereo ? CountNonFinite(right, frames) : 0;
    if (nonFiniteLeft + nonFiniteRight > 0) {
        // Rare: copied only then, so that clean blocks cost one scan.
        finiteLeft_.resize(frames);
        CopyZeroingNonFinite(left, frames, finiteLeft_.data());
        left = finiteLeft_.data();
        if (stereo) {
            finiteRight_.resize(frames);
            CopyZeroingNonFinite(right, frames, finiteRight_.data());
            right = finiteRight_.data();
        }
        // A two-channel signal given one channel has it twice.
        nonFinite_ += nonFiniteRight + nonFiniteLeft * (channels_ == 2 && !stereo ? 2 : 1);
    }
    const double* other = stereo ? right : left;
    windows_.Add(left, stereo ? right : nullptr, frames, &extremes_);

    if (loudness_) {
        loudness_->Add(left, other, frames);
        truePeak_->Add(left, other, frames);
    }
    frames_ += frames;
}

bool StereoMeter::MeasureLoudnessSideBySide(StereoMeter& a, StereoMeter& b)
{
    return a.loudness_ && b.loudness_ && LoudnessWorker::MeasureSideBySide(*a.loudness_, *b.loudness_);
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
    const ChannelSums whole = windows_.Total();
    figures.correlation = whole.Correlation();
    figures.sideToMidDb = whole.SideToMidDb();
    figures.balanceDb = whole.BalanceDb();
    figures.monoChangeDb = whole.MonoChangeDb();
    if (worstCorrelation_) {
        figures.worstWindowCorrelation = worstCorrelation_;
        figures.worstWindowStartSeconds = static_cast<double>(worstStartFrame_) / sampleRate_;
    } else if (frames_ < windows_.WindowFrames()) {
        // Too short for a single window: the whole signal is the window.
        figures.worstWindowCorrelation = figures.correlation;
        if (figures.correlation) figures.worstWindowStartSeconds = 0.0;
    }
    figures.nonFiniteSamples = nonFinite_;
    figures.samplePeak = extremes_.peak;
    figures.clipLevel = clipLevel_;
    figures.clippedSamples = extremes_.clipped;

    if (!loudness_) return figures;
    figures.loudnessMeasured = true;
    figures.integratedLufs = loudness_->Integrated();
    // The oversampled peak is never below the samples themselves.
    const double truePeak = std::fmax(extremes_.peak, truePeak_->Peak());
    if (figures.HasFiniteSample()) figures.truePeak = truePeak;
    return figures;
}

} // namespace sorvanta::host::analysis
