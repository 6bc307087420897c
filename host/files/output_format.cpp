/*
 * Settles the libsndfile format of an output. ChooseOutputFormat() has ChooseEncoding() find the
 * container from a type or extension and try subtypes in order of preference until libsndfile
 * accepts one, then applies the compression level. FitLength() takes a chosen format with the
 * expected length and moves a WAV that may grow too long to RF64. The extension table is consulted
 * before libsndfile's own list, and WritableContainers() goes through the same lookup, so that its
 * listing agrees with what a name would choose.
 */
#include "host/files/output_format.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <vector>

#include "host/host_error.h"

namespace sorvanta::host {
namespace {

struct ExtensionRule {
    const char* extension;
    int container;
    int preferredSubtype;  // 0: none beyond the usual order
};

// The common spellings, several of which libsndfile's own list does not
// carry (it knows Ogg as ".oga" and AIFF only as ".aiff").
constexpr std::array<ExtensionRule, 14> kExtensions{{
    {"wav", SF_FORMAT_WAV, 0},
    {"wave", SF_FORMAT_WAV, 0},
    {"aif", SF_FORMAT_AIFF, 0},
    {"aiff", SF_FORMAT_AIFF, 0},
    {"aifc", SF_FORMAT_AIFF, 0},
    {"flac", SF_FORMAT_FLAC, 0},
    {"ogg", SF_FORMAT_OGG, 0},
    {"oga", SF_FORMAT_OGG, 0},
    {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {"caf", SF_FORMAT_CAF, 0},
    {"w64", SF_FORMAT_W64, 0},
    {"rf64", SF_FORMAT_RF64, 0},
    {"au", SF_FORMAT_AU, 0},
    {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
}};

// Only a dot in the last path component counts: "a/B.WAV" gives "wav", while "take.1/out" has its
// dot before the slash and gives an empty string.
std::string LowerExtension(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = path.substr(dot + 1);
    // Through unsigned char, because std::tolower() is undefined for the negative values a plain
    // char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Compares exactly with lower-case entries. ContainerForPath() lowers the extension first;
// ContainerForType() passes its argument as it stands.
const ExtensionRule* FindRule(const std::string& extension)
{
    for (const auto& rule : kExtensions) {
        if (extension == rule.extension) return &rule;
    }
    return nullptr;
}

// libsndfile's own list of containers (SFC_GET_FORMAT_MAJOR_COUNT and
// SFC_GET_FORMAT_MAJOR) or of encodings (the SUBTYPE pair).
std::vector<SF_FORMAT_INFO> LibraryFormats(int countCommand, int entryCommand)
{
    // Stays 0 if the query fails, which gives an empty list.
    int count = 0;
    sf_command(nullptr, countCommand, &count, sizeof count);
    std::vector<SF_FORMAT_INFO> formats;
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO info{};
        // The format field carries the index in; the call replaces it with the format code.
        info.format = i;
        if (sf_command(nullptr, entryCommand, &info, sizeof info) == 0) formats.push_back(info);
    }
    return formats;
}

std::vector<SF_FORMAT_INFO> LibraryContainers()
{
    return LibraryFormats(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR);
}

std::optional<int> ContainerFromLibraryList(const std::string& extension)
{
    for (const SF_FORMAT_INFO& info : LibraryContainers()) {
        if (info.extension != nullptr && extension == info.extension) return info.format & SF_FORMAT_TYPEMASK;
    }
    return std::nullopt;
}

std::vector<int> AllSubtypes()
{
    std::vector<int> subtypes;
    for (const SF_FORMAT_INFO& info : LibraryFormats(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE)) {
        subtypes.push_back(info.format & SF_FORMAT_SUBMASK);
    }
    return subtypes;
}

// Asks about the combination alone, without opening a file, so it can be called for many
// candidates.
bool CanHold(int format, int channels, int sampleRate)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return sf_format_check(&info) != 0;
}

// What a RIFF or AIFF header can describe, less room for the header and
// the tags: their sizes are 32-bit counts of the bytes that follow.
constexpr std::uint64_t kRiffDataLimit = 0xFFFFFFFFull - (1ull << 20);

// Bytes per sample of a subtype; 1 for a codec, which packs a sample into
// fewer, so that the estimate errs towards the larger header.
std::uint64_t SampleBytes(int format)
{
    const auto bits = SampleBits(format);
    // Rounds up to whole bytes: 24 bits give 3, 12 bits give 2.
    return bits ? static_cast<std::uint64_t>((*bits + 7) / 8) : 1;
}

std::string GiB(std::uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1ull << 30));
    return text;
}

} // namespace

SoundFormat FitLength(const SoundFormat& chosen, std::optional<std::uint64_t> frames, const std::string& outputPath)
{
    const int container = chosen.format & SF_FORMAT_TYPEMASK;
    // The 32-bit sizes concern these containers only; the others pass through whatever the length.
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX && container != SF_FORMAT_AIFF) return chosen;
    const std::uint64_t perFrame = SampleBytes(chosen.format) * static_cast<std::uint64_t>(chosen.channels);
    // Divides the limit instead of multiplying the frames, which could overflow. 24-bit stereo
    // takes 6 bytes a frame, so 4293918719 / 6 allows 715653119 frames. An unknown length counts
    // as not fitting. The channel count must be positive, or the divisor is zero.
    const bool fits = frames && *frames <= kRiffDataLimit / perFrame;
    if (fits) return chosen;
    if (container == SF_FORMAT_AIFF) {
        // An unknown length is no proof that the audio is too long, and there is no larger form of
        // AIFF to switch to, so the choice stands.
        if (!frames) return chosen;
        throw HostError(outputPath, "AIFF cannot hold the " + GiB(*frames * perFrame) +
                                        " of audio this makes (4 GiB at most); write .wav, .w64, .caf or .flac");
    }
    SoundFormat large = chosen;
    // Carries over the subtype only: the old container and its byte-order bits are dropped.
    large.format = SF_FORMAT_RF64 | (chosen.format & SF_FORMAT_SUBMASK);
    large.wavWhenSmall = true;
    if (!CanHold(large.format, chosen.channels, chosen.sampleRate)) {
        // RF64 does not take this subtype. As with AIFF, only a known length is refused; an
        // unknown one stays with the chosen format.
        if (!frames) return chosen;
        throw HostError(outputPath, "WAV cannot hold the " + GiB(*frames * perFrame) + " of " +
                                        DescribeSubtype(chosen.format) +
                                        " audio this makes (4 GiB at most); choose another --encoding, or .w64 or .caf");
    }
    return large;
}

std::optional<int> ContainerForPath(const std::string& path)
{
    return ContainerForType(LowerExtension(path));
}

std::optional<int> ContainerForType(const std::string& type)
{
    if (type.empty()) return std::nullopt;
    // The table goes first, so its entry wins when libsndfile lists the same extension.
    if (const ExtensionRule* rule = FindRule(type)) return rule->container;
    return ContainerFromLibraryList(type);
}

std::string ContainerName(int format)
{
    SF_FORMAT_INFO info{};
    info.format = format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) return "this";
    // Keeps the first word: "WAV (Microsoft)" becomes "WAV".
    std::string name = info.name;
    const auto space = name.find(' ');
    return space == std::string::npos ? name : name.substr(0, space);
}

namespace {

// Builds a list of subtypes, most wanted first, and returns the first that the container takes at
// this channel count and IN's sample rate. If none fits, the error depends on what the user can
// change: the encoding, the extension, or neither.
SoundFormat ChooseEncoding(const SoundFormat& input, int channels, const std::string& outputPath,
                           std::optional<SampleEncoding> encoding, const std::optional<std::string>& type)
{
    const std::string extension = type ? *type : LowerExtension(outputPath);
    const int inputContainer = input.format & SF_FORMAT_TYPEMASK;
    const std::optional<int> named = ContainerForType(extension);
    // A name that chooses no container, such as "out" without an extension, leaves IN's.
    const int container = named.value_or(inputContainer);
    // Byte order is the container's business; keep IN's only within its own.
    const int endian = container == inputContainer ? (input.format & SF_FORMAT_ENDMASK) : 0;

    std::vector<int> candidates;
    if (encoding) {
        // A chosen encoding is binding: only its own subtypes are tried, so a failure is reported
        // instead of turning into another sample format.
        candidates = SubtypesFor(*encoding);
    } else {
        if (const ExtensionRule* rule = FindRule(extension); rule && rule->preferredSubtype != 0) {
            // Ahead of IN's subtype, so that .opus gives Opus although .ogg leads to the same
            // container. At 44100 Hz, a rate Opus does not take, the loop moves on to the later
            // candidates.
            candidates.push_back(rule->preferredSubtype);
        }
        // A codec stays within its own container: libsndfile lets WAV
        // claim MP3 data, for instance, but cannot write it.
        const int inputSubtype = input.format & SF_FORMAT_SUBMASK;
        if (container == inputContainer || SampleBits(inputSubtype)) candidates.push_back(inputSubtype);
        // A lossless container keeps as much of IN as it can; after those,
        // whatever the container offers first (e.g. Vorbis in Ogg).
        for (int subtype : {SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_FLOAT}) candidates.push_back(subtype);
        // Repeats some subtypes from above; a repeat was already refused and costs only another
        // check.
        for (int subtype : AllSubtypes()) candidates.push_back(subtype);
    }

    for (int subtype : candidates) {
        const int format = container | subtype | endian;
        if (CanHold(format, channels, input.sampleRate)) return {format, channels, input.sampleRate};
        // The byte order alone may be what was refused, so the same subtype is tried in the
        // container's default order before a less wanted one.
        if (endian != 0 && CanHold(container | subtype, channels, input.sampleRate)) {
            return {container | subtype, channels, input.sampleRate};
        }
    }

    if (encoding) {
        throw HostError(outputPath, ContainerName(container) + " cannot hold " +
                                        DescribeSubtype(SubtypesFor(*encoding).front()) +
                                        " samples; choose another --encoding");
    }
    // The container came from IN here, so an extension is what can change it.
    if (!named) {
        throw HostError(outputPath, "cannot write " + ContainerName(container) +
                                        " files; give OUT an extension such as .wav or .flac");
    }
    throw HostError(outputPath, ContainerName(container) + " cannot hold " + std::to_string(channels) +
                                    "-channel audio at " + std::to_string(input.sampleRate) + " Hz");
}

} // namespace

SoundFormat ChooseOutputFormat(const SoundFormat& input, int channels, const std::string& outputPath,
                               std::optional<SampleEncoding> encoding, const OutputChoice& choice)
{
    SoundFormat chosen = ChooseEncoding(input, channels, outputPath, encoding, choice.type);
    if (choice.compression) {
        // Checked on the format finally chosen, since the same container may hold both kinds: a
        // WAV of plain samples has no level. A level that would have no effect is an error, not
        // ignored.
        if (!TakesCompression(chosen.format)) {
            throw HostError(outputPath, ContainerName(chosen.format) + " " + DescribeSubtype(chosen.format) +
                                            " has no compression level; --compression is for FLAC, Ogg and MP3");
        }
        // libsndfile turns the level into lame's VBR quality as level × 10,
        // and lame takes qualities below 10 only: its lowest is just under.
        const bool mp3 = (chosen.format & SF_FORMAT_SUBMASK) == SF_FORMAT_MPEG_LAYER_III;
        // For MP3 a level of 1 would become quality 10; capped, it becomes 9.999. The other codecs
        // get the level unchanged.
        chosen.compression = mp3 ? std::min(*choice.compression, 0.9999) : *choice.compression;
    }
    return chosen;
}

bool TakesCompression(int format)
{
    const int subtype = format & SF_FORMAT_SUBMASK;
    // FLAC is told by its container, as its subtype gives only the bit depth. The others are
    // codecs, told by their subtype.
    return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC || subtype == SF_FORMAT_VORBIS ||
           subtype == SF_FORMAT_OPUS || subtype == SF_FORMAT_MPEG_LAYER_III;
}

std::vector<WritableContainer> WritableContainers()
{
    const std::vector<SF_FORMAT_INFO> majors = LibraryContainers();
    const std::vector<int> subtypes = AllSubtypes();
    // Every name that could choose a container; each chooses one at most.
    std::vector<std::string> names;
    // The table's spellings come first, and so lead in each entry's types.
    for (const auto& rule : kExtensions) names.push_back(rule.extension);
    for (const auto& major : majors) {
        if (major.extension != nullptr) names.push_back(major.extension);
    }

    std::vector<WritableContainer> containers;
    for (const auto& major : majors) {
        WritableContainer entry;
        entry.container = major.format & SF_FORMAT_TYPEMASK;
        entry.name = major.name != nullptr ? major.name : ContainerName(entry.container);
        for (const std::string& name : names) {
            // Asks the real lookup instead of trusting the list a name came from. A name in both
            // lists, such as "wav", is kept once.
            if (ContainerForType(name) == entry.container &&
                std::find(entry.types.begin(), entry.types.end(), name) == entry.types.end()) {
                entry.types.push_back(name);
            }
        }
        // At either common rate: some codecs take only some rates.
        const auto holds = [&](int subtype, int channels) {
            return CanHold(entry.container | subtype, channels, 44100) || CanHold(entry.container | subtype, channels, 48000);
        };
        for (int subtype : subtypes) {
            const bool stereo = holds(subtype, 2);
            const bool mono = holds(subtype, 1);
            if (stereo || mono) entry.subtypes.push_back(subtype);
            // A subtype held in stereo but not in mono is listed above without being marked here.
            if (mono && !stereo) entry.monoSubtypes.push_back(subtype);
        }
        // A container that no name reaches cannot be asked for. WAVEX, for one, shares the
        // extension "wav", which chooses plain WAV, so its types stay empty and it is left out.
        if (!entry.types.empty() && !entry.subtypes.empty()) containers.push_back(std::move(entry));
    }
    return containers;
}

} // namespace sorvanta::host
