// Reading and writing sound files through libsndfile, one RAII object per
// open file. Samples travel interleaved in the type the file stores them
// in (Type()), so that libsndfile copies them instead of converting them
// in a pass of its own; ToUnitScale()/FromUnitScale() relate that type to
// full scale 1.0 with an exact power of two, so integer samples survive
// unchanged.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/files/buffered_file.h"
#include "host/files/float_peak_record.h"
#include "host/stream/sample_conversion.h"
#include "host/files/unique_fd.h"

namespace sorvanta::host {

// What libsndfile needs to create a file: container and subtype bits
// (SF_FORMAT_*), channels and sample rate.
struct SoundFormat {
    int format = 0;
    int channels = 0;
    int sampleRate = 0;
    // For writing FLAC, Vorbis, Opus and MP3: libsndfile's compression
    // level, 0 (least compressed, best quality) to 1; unset: its default.
    std::optional<double> compression{};
    // RF64 chosen for a WAV that may outgrow the 32-bit sizes of a RIFF
    // header: written as plain WAV after all when it turns out to fit.
    bool wavWhenSmall = false;
};

// A file's text tags: libsndfile's SF_STR_* kind and the text.
using SoundTags = std::vector<std::pair<int, std::string>>;

// Integer PCM travels left-justified in 16 or 32 bits, float and double as
// themselves; every other encoding (codecs) is decoded to double.
enum class SampleType { Short, Int, Float, Double };

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

class SoundReader {
public:
    // Opens `path`; throws HostError naming it when it is missing,
    // unreadable or not a sound file libsndfile can read.
    explicit SoundReader(const std::string& path);

    const std::string& Path() const { return path_; }
    SoundFormat Format() const { return {info_.format, info_.channels, info_.samplerate}; }
    // Length in frames, when the file states one.
    std::optional<std::uint64_t> Frames() const;
    SampleType Type() const { return type_; }
    // Unit scale per step of Type().
    double ToUnitScale() const { return toUnit_; }
    // True when the header promises more audio than the file holds; for
    // formats whose decoder finds that out only as it goes (FLAC, MP3),
    // once Read() has reached the end.
    bool Truncated() const;
    // Title, artist, album, comment, date and the others libsndfile knows.
    SoundTags Tags() const;

    // Reads up to `frames` interleaved frames into `interleaved`, whose type
    // must be Type()'s; fewer only at the end of the file. Throws HostError
    // on a read error.
    std::size_t Read(short* interleaved, std::size_t frames);
    std::size_t Read(int* interleaved, std::size_t frames);
    std::size_t Read(float* interleaved, std::size_t frames);
    std::size_t Read(double* interleaved, std::size_t frames);

private:
    // Declared so that libsndfile lets go of the file before its buffer
    // and its descriptor go.
    std::string path_;
    UniqueFd fd_;
    std::unique_ptr<BufferedFile> io_;
    SF_INFO info_{};
    SndfileHandle file_;
    SampleType type_ = SampleType::Double;
    double toUnit_ = 1.0;
    bool truncated_ = false;
    std::uint64_t framesRead_ = 0;
    bool atEnd_ = false;

    void CheckLogForTruncation();
    template <typename Sample, typename ReadFunction>
    std::size_t ReadFrames(Sample* interleaved, std::size_t frames, ReadFunction read);
};

class SoundWriter {
public:
    // Starts a file of `format` on `fd`, which stays the caller's; `path`
    // names the file in messages. Throws HostError.
    SoundWriter(int fd, const std::string& path, const SoundFormat& format);

    SampleType Type() const { return type_; }
    // For integer PCM (Short, Int): how unit-scale samples become its
    // values, which the caller rounds and saturates itself.
    const IntegerQuantiser& Quantiser() const { return quantiser_; }

    // Carries tags over, before the first Write(). A tag the container
    // cannot hold is left out.
    void SetTags(const SoundTags& tags);

    // How many frames are coming, before the first Write(): a container
    // that stores every frame in the same number of bytes then has its
    // room asked for ahead of the writing (BufferedFile::ExpectLength).
    void ExpectFrames(std::uint64_t frames);

    // Appends `frames` interleaved frames of Type(). Throws HostError.
    void Write(const short* interleaved, std::size_t frames);
    void Write(const int* interleaved, std::size_t frames);
    void Write(const float* interleaved, std::size_t frames);
    void Write(const double* interleaved, std::size_t frames);

    // Completes the file (some containers write their header last).
    // Throws HostError.
    void Close();
    // The container and subtype the file has, once closed: WAVEX for an
    // RF64 that stayed small enough (SoundFormat::wavWhenSmall).
    int WrittenFormat() const { return writtenFormat_; }

private:
    std::string path_;
    int channels_ = 0;
    int writtenFormat_ = 0;
    bool wavWhenSmall_ = false;
    std::unique_ptr<BufferedFile> io_;
    SndfileHandle file_;
    SampleType type_ = SampleType::Double;
    IntegerQuantiser quantiser_;
    // For float files stored as the samples are in memory: most frames
    // then go raw, past libsndfile's scan for the PEAK chunk
    // (float_peak_record.h).
    std::optional<FloatPeakRecord> floatPeaks_;

    void CheckWritten(sf_count_t written, std::size_t frames);
    void WriteRaw(const float* interleaved, std::size_t from, std::size_t to);
};

} // namespace sorvanta::host
