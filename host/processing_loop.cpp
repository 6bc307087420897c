#include "host/processing_loop.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <random>
#include <type_traits>
#include <vector>

#include "host/host_error.h"
#include "host/sample_conversion.h"

namespace sorvanta::host {
namespace {

// The callback's side: reads the file a host block at a time in its
// stored sample type and hands out the frames in the plug-in's pull sizes,
// converted and spread over the arrays of the block it is handed, which
// for a chunk is a window into the host's arrays, not the host's block.
template <typename Stored>
class FileSource {
public:
    FileSource(SoundReader& reader, std::size_t capacityFrames, const SampleTap& tap)
        : reader_(reader),
          tap_(tap),
          channels_(reader.Format().channels),
          toUnit_(reader.ToUnitScale()),
          capacityFrames_(capacityFrames),
          stored_(capacityFrames * static_cast<std::size_t>(channels_))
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
        std::uint32_t filled = 0;
        try {
            while (filled < block.count) {
                if (next_ == available_) {
                    if (ended_ || failure_) break;
                    available_ = reader_.Read(stored_.data(), capacityFrames_);
                    next_ = 0;
                    ended_ = available_ < capacityFrames_;
                    if (available_ == 0) break;
                }
                const std::size_t take = std::min<std::size_t>(block.count - filled, available_ - next_);
                double* right = block.right != nullptr ? block.right + filled : nullptr;
                Deinterleave(stored_.data() + next_ * static_cast<std::size_t>(channels_), take, channels_, toUnit_,
                             block.left + filled, right);
                if (tap_) tap_(block.left + filled, right, take);
                next_ += take;
                filled += static_cast<std::uint32_t>(take);
            }
        } catch (...) {
            failure_ = std::current_exception();
        }
        return filled;
    }

    SoundReader& reader_;
    const SampleTap& tap_;
    const int channels_;
    const double toUnit_;
    const std::size_t capacityFrames_;
    std::vector<Stored> stored_;
    std::size_t available_ = 0;  // frames in stored_
    std::size_t next_ = 0;       // the first of them not handed out yet
    bool ended_ = false;
    std::exception_ptr failure_;
};

// Triangular noise of one step either side of an integer file's steps,
// added in units of full scale before rounding: the difference of two
// uniform values in [0, 1) keeps the rounding error unrelated to the
// signal however quiet it gets.
class Dither {
public:
    explicit Dither(double fullScale) : stepInUnits_(1.0 / fullScale) {}

    void AddTo(double* samples, std::size_t count)
    {
        constexpr double kToUnit = 1.0 / 4294967296.0;  // 2^-32
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t bits = noise_();
            const double triangular =
                (static_cast<double>(bits >> 32) - static_cast<double>(bits & 0xFFFFFFFFu)) * kToUnit;
            samples[i] += triangular * stepInUnits_;
        }
    }

private:
    // Fixed, so that the same input gives the same file.
    static constexpr std::uint64_t kSeed = 0x5352564E54415F31u;
    double stepInUnits_;
    std::mt19937_64 noise_{kSeed};
};

// Turns each block the plug-in returns into the output file's type.
template <typename Stored>
class FileSink {
public:
    FileSink(SoundWriter& writer, int channels, bool dither)
        : writer_(writer), stored_(kHostBlockFrames * static_cast<std::size_t>(channels))
    {
        if constexpr (std::is_integral_v<Stored>) {
            if (dither) dither_.emplace(writer.Quantiser().fullScale);
        }
    }

    // May change the samples of `left` and `right`.
    void Write(std::size_t frames, double* left, double* right)
    {
        if constexpr (std::is_integral_v<Stored>) {
            if (dither_) {
                dither_->AddTo(left, frames);
                if (right != nullptr) dither_->AddTo(right, frames);
            }
            nonFinite_ += InterleaveIntegers(frames, left, right, writer_.Quantiser(), stored_.data());
        } else {
            InterleaveFloats(frames, left, right, stored_.data());
        }
        writer_.Write(stored_.data(), frames);
    }

    std::uint64_t NonFinite() const { return nonFinite_; }

private:
    SoundWriter& writer_;
    std::vector<Stored> stored_;
    std::optional<Dither> dither_;
    std::uint64_t nonFinite_ = 0;
};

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

template <typename In, typename Out>
StreamResult Stream(Effect& effect, SoundReader& reader, SoundWriter& writer, int streamChannels,
                    const std::function<void(std::uint64_t)>& onProgress, const StreamOptions& options)
{
    const bool stereo = streamChannels == 2;
    std::vector<double> left(kHostBlockFrames);
    std::vector<double> right(stereo ? kHostBlockFrames : 0);
    FileSink<Out> sink(writer, streamChannels, options.dither);

    FileSource<In> source(reader, kHostBlockFrames, options.input);
    effect.OpenStream(streamChannels, reader.Format().sampleRate, &FileSource<In>::Pull, &source);
    const OpenStreamGuard closeStream(effect);

    StreamResult result;
    for (;;) {
        SampleBlock block{kHostBlockFrames, left.data(), stereo ? right.data() : nullptr};
        const std::uint32_t processed = effect.Process(block);
        source.RethrowFailure();
        if (processed > kHostBlockFrames) {
            throw HostError(effect.LibraryPath(), "the plug-in reported more samples than it was asked for");
        }
        double* rightOut = stereo ? right.data() : nullptr;
        if (options.output) options.output(left.data(), rightOut, processed);
        sink.Write(processed, left.data(), rightOut);
        result.frames += processed;
        if (onProgress) onProgress(result.frames);
        // A short count is the end of the input.
        if (processed < kHostBlockFrames) break;
    }
    result.nonFiniteSamples = sink.NonFinite();
    return result;
}

// Calls `run` with a value of the C++ type that carries `type`.
template <typename Run>
StreamResult WithStoredType(SampleType type, Run&& run)
{
    switch (type) {
    case SampleType::Short: return run(short{});
    case SampleType::Int: return run(int{});
    case SampleType::Float: return run(float{});
    case SampleType::Double: break;
    }
    return run(double{});
}

} // namespace

StreamResult RunEffect(Effect& effect, SoundReader& reader, SoundWriter& writer, int streamChannels,
                       const std::function<void(std::uint64_t)>& onProgress, const StreamOptions& options)
{
    return WithStoredType(reader.Type(), [&](auto in) {
        return WithStoredType(writer.Type(), [&](auto out) {
            return Stream<decltype(in), decltype(out)>(effect, reader, writer, streamChannels, onProgress, options);
        });
    });
}

} // namespace sorvanta::host
