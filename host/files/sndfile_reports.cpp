#include "host/files/sndfile_reports.h"

#include <array>
#include <cstddef>
#include <cctype>
#include <cstdint>
#include <cstdio>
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

// libsndfile reads a data chunk that runs past the end of the file as far
// as it goes, and says so only in its log, as "data : CLAIMED (should be
// ACTUAL)" (" SSND : ..." in AIFF). 0 and 0xFFFFFFFF are what streaming writers
// leave in the header when they cannot go back to fill it in.
bool LogShowsTruncation(const std::string& log)
{
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(start, end - start);
        start = end + 1;
        line.erase(0, line.find_first_not_of(' '));
        if (line.rfind("data :", 0) != 0 && line.rfind("SSND :", 0) != 0) continue;
        unsigned long long claimed = 0;
        unsigned long long actual = 0;
        if (std::sscanf(line.c_str() + 6, " %llu (should be %llu)", &claimed, &actual) != 2) continue;
        if (claimed > actual && claimed != 0xFFFFFFFFull) return true;
    }
    return false;
}

} // namespace sorvanta::host
