#include "host/files/sndfile_reports.h"

#include <array>
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

namespace sorvanta::host {
namespace {

// libsndfile's words, trimmed, and what a user is told instead.
constexpr std::array<std::pair<const char*, const char*>, 3> kReworded{{
    {"flac decoder lost sync", "damaged or cut-short FLAC data (the decoder lost its place)"},
    {"unknown error in flac decoder", "damaged FLAC data"},
    {"File contains data in an unimplemented format", "uses a format or encoding that cannot be read"},
}};

} // namespace

std::string SndfileMessage(const char* text)
{
    std::string message = text != nullptr ? text : "";
    for (const std::string prefix : {"System error : ", "Internal error : ", "Error : "}) {
        if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
    }
    const auto newline = message.find('\n');
    if (newline != std::string::npos) message.erase(newline);
    while (!message.empty() && (message.back() == '.' || message.back() == ' ')) message.pop_back();

    const std::string inFile = "Error in ";
    const auto stop = message.find(". ");
    if (message.rfind(inFile, 0) == 0 && stop != std::string::npos && stop + 2 < message.size()) {
        std::string detail = message.substr(stop + 2);
        detail[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(detail[0])));
        message = "malformed " + message.substr(inFile.size(), stop - inFile.size()) + ": " + detail;
    }
    for (const auto& [theirs, ours] : kReworded) {
        if (message == theirs) return ours;
    }
    return message.empty() ? "unknown error" : message;
}

std::string UnusableHeader(const std::string& openLog)
{
    const auto at = openLog.find("\n Sample rate :");
    long long rate = 0;
    if (at != std::string::npos && std::sscanf(openLog.c_str() + at, "\n Sample rate : %lld", &rate) == 1) {
        if (rate < 0) rate += 1LL << 32;  // a 32-bit field read as signed
        if (rate == 0 || rate > INT32_MAX) {
            return "the header gives a sample rate of " + std::to_string(rate) + " Hz, which is not usable";
        }
    }
    return "the header gives no usable sample rate, channel count or length";
}

namespace {

struct LogLine {
    std::string label;  // before the colon, without spaces around it
    std::string value;  // after it
};

std::optional<LogLine> SplitLogLine(const std::string& line)
{
    const auto colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto trimmed = [](const std::string& text) {
        const auto first = text.find_first_not_of(' ');
        if (first == std::string::npos) return std::string();
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    };
    return LogLine{trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1))};
}

// What writers that cannot seek back leave in a size field.
bool IsPlaceholder(unsigned long long size) { return size == 0xFFFFFFFFull || size == ~0ull; }

} // namespace

// libsndfile reads a data chunk that runs past the end of the file as far
// as it goes, and says so only in its log, in one of these ways:
//  - "data : CLAIMED (should be ACTUAL)" (WAV), " SSND : ..." (AIFF),
//    "Data Size : ..." (AU);
//  - a data size beyond the whole file's length (W64's "data : N", RF64's
//    "Data size : N"), or RF64's frame count that the data cannot hold;
//  - an Ogg stream without its end-of-stream page.
// The size of the whole file alone is no sign: writers often get it wrong.
bool LogShowsTruncation(const std::string& log)
{
    std::optional<unsigned long long> fileLength;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        if (line.find("File ended unexpectedly without an End-Of-Stream flag") != std::string::npos) return true;
        unsigned long long counted = 0;
        unsigned long long promised = 0;
        if (std::sscanf(line.c_str(), "*** Calculated frame count %llu does not match value from 'ds64' chunk of %llu",
                        &counted, &promised) == 2 &&
            promised > counted) {
            return true;
        }
        const auto parts = SplitLogLine(line);
        if (!parts) continue;
        unsigned long long claimed = 0;
        unsigned long long actual = 0;
        const int fields = std::sscanf(parts->value.c_str(), "%llu (should be %llu)", &claimed, &actual);
        if (parts->label == "Length" && fields >= 1 && !fileLength) fileLength = claimed;
        const bool dataSize = parts->label == "data" || parts->label == "SSND" || parts->label == "Data Size" ||
                              parts->label == "Data size";
        if (!dataSize || fields < 1 || IsPlaceholder(claimed)) continue;
        if (fields == 2 && claimed > actual) return true;
        if (fileLength && claimed > *fileLength) return true;
    }
    return false;
}

} // namespace sorvanta::host
