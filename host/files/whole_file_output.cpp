/*
 * Writes a text in full to the staged file, going on after short or interrupted writes; the target
 * changes only at a later Commit().
 */
#include "host/files/whole_file_output.h"

#include <unistd.h>

#include <cerrno>

#include "host/files/file_size_limit.h"
#include "host/host_error.h"

namespace sorvanta::host {

void WholeFileOutput::Write(const std::string& contents)
{
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = ::write(staged_.Descriptor(), contents.data() + done, contents.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // For a stream the bytes go to the temporary directory at this point, so the error names
        // that.
        if (written <= 0) throw HostError(staged_.WritingName(), "write failed: " + WriteFailureReason(errno));
        done += static_cast<std::size_t>(written);
    }
}

} // namespace sorvanta::host
