/*
 * Makes a write past the limit fail with an error that can be explained. The limit is read afresh
 * on each call, so a change during the run is seen.
 */
#include "host/files/file_size_limit.h"

#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace sorvanta::host {

void ReportFileSizeLimitAsError() { ::signal(SIGXFSZ, SIG_IGN); }

bool ReachesFileSizeLimit(std::uintmax_t size)
{
    struct rlimit limit {};
    // Equality counts, since a write cut short ends exactly at the limit.
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size >= limit.rlim_cur;
}

std::string WriteFailureReason(int error)
{
    std::string reason = std::strerror(error);
    struct rlimit limit {};
    if (error == EFBIG && ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        reason += " (the file-size limit, ulimit -f, is " + std::to_string(limit.rlim_cur) + " bytes)";
    }
    return reason;
}

} // namespace sorvanta::host
