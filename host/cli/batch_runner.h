// Runs independent jobs on several threads: each job's failure is kept as
// its message and the others carry on.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/analysis/measuring_threads.h"

namespace sorvanta::host {

// The number of jobs to run at once when the user names none: one per core.
unsigned DefaultJobCount();

// How a job's stream shares the cores: its stages on threads of their own
// or in line on the job's thread, and its loudness and true peak likewise.
struct JobThreads {
    bool stagesOnThreads = true;
    analysis::MeasuringThreads measuring;
};

// The threads of each job of a batch that runs `jobsInFlight` files at
// once, measuring the figures or not. A job's stages get threads of their
// own where every job's fit the cores, and its loudness and true peak too
// where they fit with them; elsewhere they run in line, on the thread
// that feeds them. Threads beyond the cores only take turns and wait for
// each other, and the measuring threads cost half as much processor time
// again as measuring in line (copies, wake-ups), which pays only while
// cores would otherwise idle (bench/README.md).
JobThreads BatchJobThreads(std::size_t jobsInFlight, bool figures);

// Calls `job(i)` for every i below `count`, at most `threads` at a time,
// each i once, in rising order of start. When a job throws, calls
// `onFailure(i, message)` on its thread, and carries on. Returns, per job,
// nullopt for success or the message.
std::vector<std::optional<std::string>> RunJobs(
    std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job,
    const std::function<void(std::size_t, const std::string&)>& onFailure);

// Where a batch writes IN: `directory`/NAME`suffix`.EXT for IN's NAME.EXT.
std::string BatchOutputPath(const std::string& input, const std::string& directory, const std::string& suffix);

// Throws UsageError when two jobs would write the same file, or one would
// write over any input, its own included: a batch must not lose what it
// works on, and unlike a single file its inputs are many and easily
// caught by a glob in the output directory.
void CheckBatchTargets(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs);

} // namespace sorvanta::host
