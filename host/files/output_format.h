// Chooses what OUT will be: the container its extension names (else IN's),
// and IN's sample format unless the user chose one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/files/sample_encoding.h"
#include "host/files/sound_file.h"

namespace sorvanta::host {

// The libsndfile container (SF_FORMAT_WAV ...) that a file name's extension
// names, compared without regard to case; nullopt when it names none.
std::optional<int> ContainerForPath(const std::string& path);

// The container a type name chooses (-t flac), as OUT's extension would.
std::optional<int> ContainerForType(const std::string& type);

// What else the user chose for OUT.
struct OutputChoice {
    // The type that names the container, as an extension would ("flac");
    // in place of OUT's extension.
    std::optional<std::string> type;
    // libsndfile's compression level, 0 to 1, for the encodings that have
    // one (TakesCompression).
    std::optional<double> compression;
};

// The format of OUT for audio of `channels` channels at IN's sample rate.
// Without `encoding`, IN's sample format is kept when the container can
// hold it, else the nearest one it can. Throws HostError naming
// `outputPath` when the container cannot hold the chosen encoding, or the
// chosen format takes no compression level.
SoundFormat ChooseOutputFormat(const SoundFormat& input, int channels, const std::string& outputPath,
                               std::optional<SampleEncoding> encoding, const OutputChoice& choice = {});

// Whether a format (container and subtype bits) has a compression level:
// FLAC, Vorbis, Opus and MPEG Layer III.
bool TakesCompression(int format);

// A container this build writes, for listing.
struct WritableContainer {
    int container = 0;                // SF_FORMAT_WAV ...
    std::string name;                 // "WAV (Microsoft)"
    std::vector<std::string> types;   // the types and extensions that choose it
    std::vector<int> subtypes;        // the encodings it holds
    std::vector<int> monoSubtypes;    // of those, the ones it holds only in mono
};

// Every container that some type name chooses and that holds mono or
// stereo audio in some encoding, in libsndfile's order.
std::vector<WritableContainer> WritableContainers();

// `chosen` for `frames` frames of audio (nullopt: unknown). The 32-bit
// sizes of a RIFF or AIFF header cannot describe 4 GiB or more, which
// every reader would then take for a much shorter file: a WAV that may
// outgrow them is written as RF64 (plain WAV after all when it turns out
// to fit), and such an AIFF is refused. Throws HostError naming
// `outputPath`.
SoundFormat FitLength(const SoundFormat& chosen, std::optional<std::uint64_t> frames, const std::string& outputPath);

// "WAV", "FLAC", ... for messages.
std::string ContainerName(int format);

} // namespace sorvanta::host
