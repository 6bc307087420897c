// A file-size limit (ulimit -f) as a reported error: by default the system
// kills a process whose write goes past the limit (SIGXFSZ), without a
// word; ignored, the write fails with EFBIG instead, which can be named.
#pragma once

#include <cstdint>
#include <string>

namespace sorvanta::host {

// Makes writes past the limit fail rather than end the process. Called
// before anything is written; idempotent.
void ReportFileSizeLimitAsError();

// True when a file of `size` bytes has reached the limit, so that a write
// into it may have been cut short there.
bool ReachesFileSizeLimit(std::uintmax_t size);

// strerror(error), with the limit named when the limit is why.
std::string WriteFailureReason(int error);

} // namespace sorvanta::host
