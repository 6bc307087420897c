// What libsndfile reports, for the user: its messages in the program's
// own words, to fit "sorvanta: FILE: problem", and what its log shows.
#pragma once

#include <string>

namespace sorvanta::host {

// A message of sf_strerror() or sf_error_number(): its prefixes ("Error : ",
// "System error : "), final full stop and second lines go, "Error in WAV
// file. No 'data' chunk marker" becomes "malformed WAV file: no 'data'
// chunk marker", and the few messages that say nothing to a user are
// replaced.
std::string SndfileMessage(const char* text);

// Why a header was refused with "SF_INFO struct incomplete", from the log
// of the failed open: a sample rate of 0 or 2^31 and above, said as such.
std::string UnusableHeader(const std::string& openLog);

// Whether the log of an open file shows that its header promises more
// audio than the file holds.
bool LogShowsTruncation(const std::string& log);

} // namespace sorvanta::host
