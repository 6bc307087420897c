#include "host/processing_loop.h"

#include <algorithm>
#include <exception>
#include <random>
#include <vector>

#include "host/host_error.h"

namespace sorvanta::host {
namespace {

// The callback's side: reads the file in the plug-in's pull sizes and
// spreads the frames over the arrays of the block it is handed, which for
// a chunk is a window into the host's arrays, not the host's block.
class FileSource {
public:
    FileSource(SoundReader& reader, std::size_t capacityFrames, const SampleTap& tap)
        : reader_(reader),
          tap_(tap),
          channels_(reader.Format().channels),
          toUnit_(reader.ToUnitScale()),
          capacityFrames_(capacityFrames),
          interleaved_(capacityFrames * static_cast<std::size_t>(channels_))
    {
    }

    static std::uint32_t SORVANTA_CALL Pull(void* self, SampleBlock* block)
    {
        return static_cast<FileSource*>(self)->Fill(*block);
    }

    // A read error cannot travel through the plug-in's frames: it ends the
    // pull short and is raised again once ProcessStream has returned.
    void RethrowFailure() const
    {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    std::uint32_t Fill(SampleBlock& block) noexcept
    {
        if (failure_) return 0;
        std::uint32_t filled = 0;
        try {
            while (filled < block.count) {
                const std::size_t wanted = std::min<std::size_t>(block.count - filled, capacityFrames_);
                const std::size_t got = reader_.Read(interleaved_.data(), wanted);
                Spread(got, block.left + filled, block.right != nullptr ? block.right + filled : nullptr);
                if (tap_) tap_(block.left + filled, block.right != nullptr ? block.right + filled : nullptr, got);
                filled += static_cast<std::uint32_t>(got);
                if (got < wanted) break;
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
        return filled;
    }

    void Spread(std::size_t frames, double* left, double* right) const
    {
        const double* in = interleaved_.data();
        const double scale = toUnit_;
        if (channels_ == 2 && right != nullptr) {
            for (std::size_t i = 0; i < frames; ++i) {
                left[i] = in[2 * i] * scale;
                right[i] = in[2 * i + 1] * scale;
            }
        } else if (right != nullptr) {
            for (std::size_t i = 0; i < frames; ++i) left[i] = right[i] = in[i] * scale;
        } else {
            const std::size_t stride = static_cast<std::size_t>(channels_);
            for (std::size_t i = 0; i < frames; ++i) left[i] = in[stride * i] * scale;
        }
    }

    SoundReader& reader_;
    const SampleTap& tap_;
    const int channels_;
    const double toUnit_;
    const std::size_t capacityFrames_;
    std::vector<double> interleaved_;
    std::exception_ptr failure_;
};

// Samples for an integer file leave here already rounded: libsndfile's
// saturating conversion truncates toward minus infinity for most widths,
// which would bias every sample by half a step.
//
// Adding and subtracting 1.5 * 2^52 rounds to the nearest integer, ties to
// even, for any magnitude below 2^51; larger values lie far beyond every
// integer full scale and saturate when written either way.
double RoundToInteger(double value)
{
    constexpr double kRoundingShift = 6755399441055744.0;
    return (value + kRoundingShift) - kRoundingShift;
}

struct Identity {
    double operator()(double value) const { return value; }
};
struct Nearest {
    double operator()(double value) const { return RoundToInteger(value); }
};
// The difference of two uniform values in [0, 1) is triangular over
// (-1, 1): one step of noise either side, whose error stays unrelated to
// the signal however quiet it gets.
struct DitheredNearest {
    std::mt19937_64* noise;
    double operator()(double value) const
    {
        constexpr double kToUnit = 1.0 / 4294967296.0;  // 2^-32
        const std::uint64_t bits = (*noise)();
        const double triangular = (static_cast<double>(bits >> 32) - static_cast<double>(bits & 0xFFFFFFFFu)) * kToUnit;
        return RoundToInteger(value + triangular);
    }
};
// Fixed, so that the same input gives the same file.
constexpr std::uint64_t kDitherSeed = 0x5352564E54415F31u;

template <typename Rounding>
void Interleave(std::size_t frames, const double* left, const double* right, double scale, double* out,
                Rounding round)
{
    if (right != nullptr) {
        for (std::size_t i = 0; i < frames; ++i) {
            out[2 * i] = round(left[i] * scale);
            out[2 * i + 1] = round(right[i] * scale);
        }
    } else {
        for (std::size_t i = 0; i < frames; ++i) out[i] = round(left[i] * scale);
    }
}

// Closes the stream on every way out, before the source it points at goes.
class OpenStreamGuard {
public:
    explicit OpenStreamGuard(Effect& effect) : effect_(effect) {}
    ~OpenStreamGuard() { effect_.CloseStream(); }
    OpenStreamGuard(const OpenStreamGuard&) = delete;
    OpenStreamGuard& operator=(const OpenStreamGuard&) = delete;

private:
    Effect& effect_;
};

} // namespace

std::uint64_t RunEffect(Effect& effect, SoundReader& reader, SoundWriter& writer, int streamChannels,
                        const std::function<void(std::uint64_t)>& onProgress, const StreamOptions& options)
{
    const bool stereo = streamChannels == 2;
    std::vector<double> left(kHostBlockFrames);
    std::vector<double> right(stereo ? kHostBlockFrames : 0);
    std::vector<double> out(kHostBlockFrames * static_cast<std::size_t>(streamChannels));
    const double fromUnit = writer.FromUnitScale();

    std::mt19937_64 noise(kDitherSeed);
    FileSource source(reader, kHostBlockFrames, options.input);
    effect.OpenStream(streamChannels, reader.Format().sampleRate, &FileSource::Pull, &source);
    const OpenStreamGuard closeStream(effect);

    std::uint64_t written = 0;
    for (;;) {
        SampleBlock block{kHostBlockFrames, left.data(), stereo ? right.data() : nullptr};
        const std::uint32_t processed = effect.Process(block);
        source.RethrowFailure();
        if (processed > kHostBlockFrames) {
            throw HostError(effect.LibraryPath(), "the plug-in reported more samples than it was asked for");
        }
        const double* rightOut = stereo ? right.data() : nullptr;
        if (options.output) options.output(left.data(), rightOut, processed);
        if (writer.TakesIntegers() && options.dither) {
            Interleave(processed, left.data(), rightOut, fromUnit, out.data(), DitheredNearest{&noise});
        } else if (writer.TakesIntegers()) {
            Interleave(processed, left.data(), rightOut, fromUnit, out.data(), Nearest{});
        } else {
            Interleave(processed, left.data(), rightOut, fromUnit, out.data(), Identity{});
        }
        writer.Write(out.data(), processed);
        written += processed;
        if (onProgress) onProgress(written);
        // A short count is the end of the input.
        if (processed < kHostBlockFrames) break;
    }
    return written;
}

} // namespace sorvanta::host
