#include "host/files/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/host_error.h"
#include "host/message_text.h"
#include "host/files/file_size_limit.h"
#include "host/files/sample_encoding.h"
#include "host/files/sndfile_reports.h"
#include "host/files/temporary_file.h"

namespace sorvanta::host {
namespace {

std::string OpenFailure(int code)
{
    switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT: return "not a sound file in a format that can be read";
    case SF_ERR_UNSUPPORTED_ENCODING: return "uses a sample encoding that cannot be read";
    case SF_ERR_MALFORMED_FILE: return "malformed sound file";
    default: break;
    }
    const std::string message = SndfileMessage(sf_error_number(code));
    if (message != "SF_INFO struct incomplete") return message;
    // libsndfile refuses a sample rate of 0 or beyond what its int holds
    // this way; the log of the failed open still shows the rate it read.
    std::string log(16384, '\0');
    sf_command(nullptr, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.resize(std::strlen(log.c_str()));
    return UnusableHeader(log);
}

bool IsFloatingPoint(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

SampleType TypeFor(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16: return SampleType::Short;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32: return SampleType::Int;
    case SF_FORMAT_FLOAT: return SampleType::Float;
    default: return SampleType::Double;
    }
}

// Full scale of the type that carries a file's integers: 2^15 or 2^31.
double TypeFullScale(SampleType type) { return type == SampleType::Short ? 32768.0 : 2147483648.0; }

// Containers that store PCM and float frames as they are, one after
// another behind the header, so that the frames to come say how long the
// file will be.
bool StoresFramesAsTheyAre(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_AU:
    case SF_FORMAT_CAF:
    case SF_FORMAT_RAW: return true;
    default: return false;
    }
}

} // namespace

SoundReader::SoundReader(const std::string& path) : path_(path == "-" ? "standard input" : path)
{
    // The file is opened here rather than by libsndfile so that a missing
    // or unreadable file is reported with the system's own reason.
    fd_ = UniqueFd(path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.Valid()) throw HostError(path_, std::strerror(errno));
    struct stat status {};
    if (::fstat(fd_.Get(), &status) == 0 && S_ISDIR(status.st_mode)) throw HostError(path_, std::strerror(EISDIR));
    if (S_ISREG(status.st_mode) && status.st_size == 0) throw HostError(path_, "is empty, not a sound file");

    // Some formats (FLAC among them) cannot be read without seeking: a
    // pipe is first copied whole into a file that can.
    if (::lseek(fd_.Get(), 0, SEEK_CUR) < 0) {
        ReportFileSizeLimitAsError();
        UniqueFd spool = CreateUnnamedFile(TemporaryDirectory());
        if (!spool.Valid()) {
            throw HostError(TemporaryDirectoryLabel(),
                            std::string("cannot create a temporary file: ") + std::strerror(errno));
        }
        switch (CopyToEnd(fd_.Get(), spool.Get())) {
        case CopyEnd::Complete: break;
        case CopyEnd::ReadFailed: throw HostError(path_, std::string("read error: ") + std::strerror(errno));
        case CopyEnd::WriteFailed:
            throw HostError(TemporaryDirectoryLabel(),
                            "cannot hold the copy of " + ShownName(path_) + ": " + WriteFailureReason(errno));
        }
        fd_ = std::move(spool);
    }
    io_ = std::make_unique<BufferedFile>(fd_.Get());
    file_.reset(sf_open_virtual(&BufferedFile::Hooks(), SFM_READ, &info_, io_.get()));
    if (!file_) throw HostError(path_, OpenFailure(sf_error(nullptr)));

    // Integers are never normalised by libsndfile on this path, and its
    // normalisation would not be the same in both directions anyway; an
    // exact power of two is.
    type_ = TypeFor(info_.format);
    if (type_ == SampleType::Short || type_ == SampleType::Int) toUnit_ = 1.0 / TypeFullScale(type_);

    CheckLogForTruncation();
}

void SoundReader::CheckLogForTruncation()
{
    std::string log(16384, '\0');
    sf_command(file_.get(), SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.resize(std::strlen(log.c_str()));
    truncated_ = truncated_ || LogShowsTruncation(log);
}

bool SoundReader::Truncated() const
{
    if (truncated_) return true;
    const auto promised = Frames();
    if (!atEnd_ || !promised) return false;
    // An MP3 without a frame count in its first frame promises an estimate
    // from its size and bit rate, which the decoded length may miss by a
    // frame or two of 1152 samples.
    const std::uint64_t slack = (info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? 2 * 1152 : 0;
    return framesRead_ + slack < *promised;
}

std::optional<std::uint64_t> SoundReader::Frames() const
{
    if (info_.frames < 0 || info_.frames == SF_COUNT_MAX) return std::nullopt;
    return static_cast<std::uint64_t>(info_.frames);
}

SoundTags SoundReader::Tags() const
{
    SoundTags tags;
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind) {
        if (const char* text = sf_get_string(file_.get(), kind); text != nullptr && *text != '\0') {
            tags.emplace_back(kind, text);
        }
    }
    return tags;
}

std::size_t SoundReader::Read(short* interleaved, std::size_t frames)
{
    return ReadFrames(interleaved, frames, sf_readf_short);
}

std::size_t SoundReader::Read(int* interleaved, std::size_t frames) { return ReadFrames(interleaved, frames, sf_readf_int); }

std::size_t SoundReader::Read(float* interleaved, std::size_t frames)
{
    return ReadFrames(interleaved, frames, sf_readf_float);
}

std::size_t SoundReader::Read(double* interleaved, std::size_t frames)
{
    return ReadFrames(interleaved, frames, sf_readf_double);
}

template <typename Sample, typename ReadFunction>
std::size_t SoundReader::ReadFrames(Sample* interleaved, std::size_t frames, ReadFunction read)
{
    std::size_t done = 0;
    while (done < frames) {
        const sf_count_t got = read(file_.get(), interleaved + done * static_cast<std::size_t>(info_.channels),
                                    static_cast<sf_count_t>(frames - done));
        if (got <= 0) {
            // Some decoders (Ogg's) log a missing end only on reaching it.
            if (!atEnd_) CheckLogForTruncation();
            atEnd_ = true;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    framesRead_ += done;
    if (io_->Error() != 0) throw HostError(path_, std::string("read error: ") + std::strerror(io_->Error()));
    if (sf_error(file_.get()) != SF_ERR_NO_ERROR) {
        throw HostError(path_, "read error: " + SndfileMessage(sf_strerror(file_.get())));
    }
    return done;
}

SoundWriter::SoundWriter(int fd, const std::string& path, const SoundFormat& format) : path_(path)
{
    SF_INFO info{};
    info.format = format.format;
    info.channels = format.channels;
    info.samplerate = format.sampleRate;
    io_ = std::make_unique<BufferedFile>(fd);
    file_.reset(sf_open_virtual(&BufferedFile::Hooks(), SFM_WRITE, &info, io_.get()));
    if (!file_) throw HostError(path, "cannot write: " + SndfileMessage(sf_strerror(nullptr)));
    if (format.compression) {
        double level = *format.compression;
        if (sf_command(file_.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) != SF_TRUE) {
            throw HostError(path, "cannot set the compression level " + std::to_string(level));
        }
    }
    channels_ = format.channels;
    writtenFormat_ = format.format;
    wavWhenSmall_ = format.wavWhenSmall;
    if (wavWhenSmall_) sf_command(file_.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    type_ = TypeFor(format.format);
    if (type_ == SampleType::Short || type_ == SampleType::Int) {
        const double fullScale = IntegerFullScale(format.format).value_or(TypeFullScale(type_));
        quantiser_ = IntegerQuantiser{fullScale, TypeFullScale(type_) / fullScale};
    }
    // The widened channel can exceed full scale: a codec's integer samples
    // must saturate, not wrap round to the opposite sign.
    if (!IsFloatingPoint(format.format)) sf_command(file_.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (type_ == SampleType::Float && sf_command(file_.get(), SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_FALSE) {
        floatPeaks_.emplace(channels_);
    }
}

void SoundWriter::SetTags(const SoundTags& tags)
{
    for (const auto& [kind, text] : tags) sf_set_string(file_.get(), kind, text.c_str());
}

void SoundWriter::ExpectFrames(std::uint64_t frames)
{
    const auto bits = SampleBits(writtenFormat_);
    if (!bits || !StoresFramesAsTheyAre(writtenFormat_)) return;
    const auto frameBytes = static_cast<std::uint64_t>(*bits / 8) * static_cast<std::uint64_t>(channels_);
    const auto ahead = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max() - io_->Tell()) / frameBytes;
    io_->ExpectLength(io_->Tell() + static_cast<off_t>(std::min(frames, ahead) * frameBytes));
}

void SoundWriter::Write(const short* interleaved, std::size_t frames)
{
    CheckWritten(sf_writef_short(file_.get(), interleaved, static_cast<sf_count_t>(frames)), frames);
}

void SoundWriter::Write(const int* interleaved, std::size_t frames)
{
    CheckWritten(sf_writef_int(file_.get(), interleaved, static_cast<sf_count_t>(frames)), frames);
}

void SoundWriter::Write(const float* interleaved, std::size_t frames)
{
    const auto passage = floatPeaks_ ? floatPeaks_->Plan(interleaved, frames) : FloatPeakRecord::Passage{true};
    if (passage.whole) {
        CheckWritten(sf_writef_float(file_.get(), interleaved, static_cast<sf_count_t>(frames)), frames);
        return;
    }
    std::size_t done = 0;
    for (const std::size_t frame : *passage.shown) {
        WriteRaw(interleaved, done, frame);
        CheckWritten(sf_writef_float(file_.get(), interleaved + frame * static_cast<std::size_t>(channels_), 1), 1);
        done = frame + 1;
    }
    WriteRaw(interleaved, done, frames);
}

void SoundWriter::WriteRaw(const float* interleaved, std::size_t from, std::size_t to)
{
    if (to <= from) return;
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels_);
    const auto written = sf_write_raw(file_.get(), interleaved + from * static_cast<std::size_t>(channels_),
                                      static_cast<sf_count_t>((to - from) * frameBytes));
    CheckWritten(written / static_cast<sf_count_t>(frameBytes), to - from);
}

void SoundWriter::Write(const double* interleaved, std::size_t frames)
{
    CheckWritten(sf_writef_double(file_.get(), interleaved, static_cast<sf_count_t>(frames)), frames);
}

void SoundWriter::CheckWritten(sf_count_t written, std::size_t frames)
{
    if (io_->Error() != 0) throw HostError(path_, "write failed: " + WriteFailureReason(io_->Error()));
    if (written != static_cast<sf_count_t>(frames)) {
        throw HostError(path_, "write failed: " + SndfileMessage(sf_strerror(file_.get())));
    }
}

void SoundWriter::Close()
{
    if (!file_) return;
    const int error = sf_close(file_.release());
    if (io_->Error() != 0 || !io_->Flush()) throw HostError(path_, "write failed: " + WriteFailureReason(io_->Error()));
    io_->ReleaseUnwritten();
    if (error != SF_ERR_NO_ERROR) throw HostError(path_, "write failed: " + SndfileMessage(sf_error_number(error)));
    // Below 2^32 - 1 bytes in all, libsndfile writes RF64's layout under a
    // RIFF header instead: a WAV with the extensible format chunk.
    if (wavWhenSmall_ && io_->Length() < static_cast<sf_count_t>(0xFFFFFFFF)) {
        writtenFormat_ = (writtenFormat_ & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_WAVEX;
    }
}

} // namespace sorvanta::host
