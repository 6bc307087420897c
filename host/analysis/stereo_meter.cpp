#include "host/analysis/stereo_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvanta::host::analysis {
namespace {

// The largest magnitude and the count of clipped samples of one channel.
// Written out for SSE2: the compiler keeps the comparisons scalar (it may
// not if-convert a comparison that could raise a floating-point
// exception), and this loop is most of what measuring costs. A maximum and
// a count do not depend on the order they are taken in, so the result is
// the scalar loop's.
void PeakAndClips(const double* samples, std::size_t count, double above, double atOrBelow, double& peak,
                  std::uint64_t& clipped)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128d signBit = _mm_set1_pd(-0.0);
    const __m128d high = _mm_set1_pd(above);
    const __m128d low = _mm_set1_pd(atOrBelow);
    __m128d largest = _mm_set1_pd(peak);
    __m128i clips = _mm_setzero_si128();
    for (; i + 2 <= count; i += 2) {
        const __m128d x = _mm_loadu_pd(samples + i);
        // maxpd gives its second operand when the first is NaN: a NaN
        // sample leaves the peak alone, as in the scalar loop.
        largest = _mm_max_pd(_mm_andnot_pd(signBit, x), largest);
        const __m128d clip = _mm_or_pd(_mm_cmpgt_pd(x, high), _mm_cmple_pd(x, low));
        clips = _mm_sub_epi64(clips, _mm_castpd_si128(clip));  // all ones is -1
    }
    double lanes[2];
    _mm_storeu_pd(lanes, largest);
    peak = lanes[1] > lanes[0] ? lanes[1] : lanes[0];
    std::uint64_t counts[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), clips);
    clipped += counts[0] + counts[1];
#endif
    // Comparisons rather than fmax, which stays a library call.
    for (; i < count; ++i) {
        const double x = samples[i];
        const double magnitude = std::fabs(x);
        peak = magnitude > peak ? magnitude : peak;
        clipped += (x > above) | (x <= atOrBelow);
    }
}

} // namespace

double LinearToDb(double linear)
{
    return linear > 0.0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

StereoMeter::StereoMeter(int channels, int sampleRate, double integerSteps, bool loudness,
                         CorrelationWindows::WindowHandler alsoOnWindow)
    : channels_(channels),
      sampleRate_(sampleRate),
      clipLevel_(integerSteps > 0.0 ? (integerSteps - 1.0) / integerSteps : 1.0),
      // Integer samples are written rounded to the nearest step, ties to
      // even, then saturated: with full scale n (a power of two, so these
      // are exact), a sample lands on the largest step n - 1 (odd) from
      // above n - 1.5, and on the smallest, -n (even), from -n + 0.5 down.
      // In floating point, magnitude 1 and beyond.
      clipAbove_(integerSteps > 0.0 ? (integerSteps - 1.5) / integerSteps : std::nextafter(1.0, 0.0)),
      clipAtOrBelow_(integerSteps > 0.0 ? (0.5 - integerSteps) / integerSteps : -1.0),
      alsoOnWindow_(std::move(alsoOnWindow)),
      windows_(sampleRate,
               [this](std::uint64_t start, const ChannelSums& window) {
                   OnWindow(start, window);
                   if (alsoOnWindow_) alsoOnWindow_(start, window);
               }),
      loudness_(loudness ? std::make_unique<LoudnessWorker>(static_cast<unsigned>(channels),
                                                            static_cast<unsigned long>(sampleRate),
                                                            EBUR128_MODE_I | EBUR128_MODE_HISTOGRAM)
                         : nullptr)
{
    for (int channel = 0; loudness && channel < channels; ++channel) {
        truePeaks_.push_back(
            std::make_unique<LoudnessWorker>(1u, static_cast<unsigned long>(sampleRate), EBUR128_MODE_TRUE_PEAK));
    }
}

StereoMeter::~StereoMeter() = default;

void StereoMeter::Add(const double* left, const double* right, std::size_t frames)
{
    const bool stereo = channels_ == 2 && right != nullptr;
    const double* other = stereo ? right : left;
    // A piece at a time, so that the sums read what the peak's pass has
    // just brought into the cache: a block handed over from another core
    // comes from memory, and reading it twice from there cost as much as
    // both passes.
    constexpr std::size_t kPieceFrames = 2048;
    for (std::size_t done = 0; done < frames; done += kPieceFrames) {
        const std::size_t piece = std::min(kPieceFrames, frames - done);
        PeakAndClips(left + done, piece, clipAbove_, clipAtOrBelow_, peak_, clipped_);
        if (stereo) PeakAndClips(right + done, piece, clipAbove_, clipAtOrBelow_, peak_, clipped_);
        windows_.Add(left + done, other + done, piece);
    }

    if (loudness_) {
        loudness_->Add(left, other, frames);
        truePeaks_[0]->Add(left, nullptr, frames);
        if (channels_ == 2) truePeaks_[1]->Add(other, nullptr, frames);
    }
    frames_ += frames;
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
    figures.samplePeak = peak_;
    figures.clipLevel = clipLevel_;
    figures.clippedSamples = clipped_;

    if (!loudness_) return figures;
    figures.loudnessMeasured = true;
    // libebur128 reads its states through non-const pointers only.
    double loudness = 0.0;
    auto* state = const_cast<ebur128_state*>(loudness_->Drained());
    if (ebur128_loudness_global(state, &loudness) == EBUR128_SUCCESS && std::isfinite(loudness)) {
        figures.integratedLufs = loudness;
    }
    // The oversampled peak is never below the samples themselves.
    double truePeak = peak_;
    for (const auto& worker : truePeaks_) {
        double channelPeak = 0.0;
        if (ebur128_true_peak(const_cast<ebur128_state*>(worker->Drained()), 0, &channelPeak) == EBUR128_SUCCESS) {
            truePeak = std::fmax(truePeak, channelPeak);
        }
    }
    figures.truePeak = truePeak;
    return figures;
}

} // namespace sorvanta::host::analysis
