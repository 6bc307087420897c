// Chooses what OUT will be: the container its extension names (else IN's),
// and IN's sample format unless the user chose one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/files/sample_encoding.h"
#include "host/files/sound_file.h"

namespace sorvanta::host {

// The libsndfile container (SF_FORMAT_WAV ...) that a file name's extension
// names, compared without regard to case; nullopt when it names none.
std::optional<int> ContainerForPath(const std::string& path);

// The format of OUT for audio of `channels` channels at IN's sample rate.
// Without `encoding`, IN's sample format is kept when the container can
// hold it, else the nearest one it can. Throws HostError naming
// `outputPath` when the container cannot hold the chosen encoding.
SoundFormat ChooseOutputFormat(const SoundFormat& input, int channels, const std::string& outputPath,
                               std::optional<SampleEncoding> encoding);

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
