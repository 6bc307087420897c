/*
 * Reads and writes sound files through libsndfile and turns its failures into HostError with the
 * file's path. Seekable inputs and all outputs go through a BufferedFile, whose own error is
 * checked first because it holds the system's reason. For integer formats the library's scaling is
 * switched off, and the reader and writer keep a factor between file steps and unit range instead.
 * A writer needs Close at the end, since errors in the last buffered bytes show up only there.
 */
#include "host/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host_error.h"
#include "host/sample_encoding.h"

namespace sorvanta::host {
namespace {

// libsndfile's messages end in a full stop and sometimes carry a
// "System error : " prefix; trimmed, they fit "sorvanta: FILE: problem".
std::string SndfileMessage(const char* text)
{
    std::string message = text != nullptr ? text : "unknown error";
    const std::string systemPrefix = "System error : ";
    if (message.rfind(systemPrefix, 0) == 0) message.erase(0, systemPrefix.size());
    // The newline is cut before the trailing full stops: in "Bad header.\n" the loop below would
    // otherwise stop at the newline and keep the stop.
    const auto newline = message.find('\n');
    if (newline != std::string::npos) message.erase(newline);
    while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();
    return message.empty() ? "unknown error" : message;
}

std::string OpenFailure(int code)
{
    switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT: return "not a sound file in a format that can be read";
    case SF_ERR_UNSUPPORTED_ENCODING: return "uses a sample encoding that cannot be read";
    case SF_ERR_MALFORMED_FILE: return "malformed sound file";
    default: return SndfileMessage(sf_error_number(code));
    }
}

bool IsFloatingPoint(int format)
{
    // The mask drops the container and byte order bits, leaving just the sample encoding to
    // compare.
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

} // namespace

SoundReader::SoundReader(const std::string& path) : path_(path)
{
    // The file is opened here rather than by libsndfile so that a missing
    // or unreadable file is reported with the system's own reason.
    fd_ = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd_.Valid()) throw HostError(path, std::strerror(errno));
    struct stat status {};
    // Opening a directory read-only succeeds, so it has to be recognised here to be reported as
    // one.
    if (::fstat(fd_.Get(), &status) == 0 && S_ISDIR(status.st_mode)) throw HostError(path, std::strerror(EISDIR));

    // Moving by zero from the current position changes nothing; it only tests whether the
    // descriptor can seek, which a pipe cannot.
    if (::lseek(fd_.Get(), 0, SEEK_CUR) >= 0) {
        io_ = std::make_unique<BufferedFile>(fd_.Get());
        file_.reset(sf_open_virtual(&BufferedFile::Hooks(), SFM_READ, &info_, io_.get()));
    } else {
        // A pipe: libsndfile reads what it can of one without seeking.
        file_.reset(sf_open_fd(fd_.Get(), SFM_READ, &info_, SF_FALSE));
    }
    // With no handle to ask, a null argument fetches the error of the failed open.
    if (!file_) throw HostError(path, OpenFailure(sf_error(nullptr)));

    if (const auto fullScale = IntegerFullScale(info_.format)) {
        // libsndfile's own normalisation is not the same in both directions;
        // an exact power of two is.
        sf_command(file_.get(), SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
        // With a full scale of 32768, a stored -16384 becomes exactly -0.5. Other formats leave
        // toUnit_ at its initial value.
        toUnit_ = 1.0 / *fullScale;
    }
}

std::optional<std::uint64_t> SoundReader::Frames() const
{
    // SF_COUNT_MAX is libsndfile's mark for a length it cannot know, as with a pipe, so callers
    // get no count instead of a huge one.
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

// Repeats the library call until the request is filled or nothing more comes, so a short count
// means the end of the input. A failure throws even if some frames had already arrived.
std::size_t SoundReader::Read(double* interleaved, std::size_t frames)
{
    std::size_t done = 0;
    while (done < frames) {
        const sf_count_t got = sf_readf_double(file_.get(), interleaved + done * static_cast<std::size_t>(info_.channels),
                                               static_cast<sf_count_t>(frames - done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    // io_ is null for a pipe, where only the library's own error is available.
    if (io_ && io_->Error() != 0) throw HostError(path_, std::string("read error: ") + std::strerror(io_->Error()));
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

    if (const auto fullScale = IntegerFullScale(format.format)) {
        // From here on the library takes doubles in the file's integer steps: with a full scale of
        // 32768, a unit sample of 0.5 has to reach Write as 16384.
        sf_command(file_.get(), SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
        fromUnit_ = *fullScale;
        takesIntegers_ = true;
    }
    // The widened channel can exceed full scale: an integer sample must
    // saturate, not wrap round to the opposite sign.
    if (!IsFloatingPoint(format.format)) sf_command(file_.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

void SoundWriter::SetTags(const SoundTags& tags)
{
    // A tag that the format cannot hold does not fail the write.
    for (const auto& [kind, text] : tags) sf_set_string(file_.get(), kind, text.c_str());
}

void SoundWriter::Write(const double* interleaved, std::size_t frames)
{
    const sf_count_t written = sf_writef_double(file_.get(), interleaved, static_cast<sf_count_t>(frames));
    if (io_->Error() != 0) throw HostError(path_, std::string("write failed: ") + std::strerror(io_->Error()));
    if (written != static_cast<sf_count_t>(frames)) {
        throw HostError(path_, "write failed: " + SndfileMessage(sf_strerror(file_.get())));
    }
}

void SoundWriter::Close()
{
    if (!file_) return;
    // Releasing the handle first keeps file_ from closing it again if a throw follows, and makes a
    // second Close return at once.
    const int error = sf_close(file_.release());
    // sf_close may still write through the hooks to complete the header, so the flush has to come
    // after it. It is skipped when an error is already recorded.
    if (io_->Error() != 0 || !io_->Flush()) throw HostError(path_, std::string("write failed: ") + std::strerror(io_->Error()));
    // The handle is gone by now, so the text is looked up from the returned code.
    if (error != SF_ERR_NO_ERROR) throw HostError(path_, "write failed: " + SndfileMessage(sf_error_number(error)));
}

} // namespace sorvanta::host
