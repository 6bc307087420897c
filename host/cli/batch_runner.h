// Runs independent jobs on several threads: each job's failure is kept as
// its message and the others carry on.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvanta::host {

// The number of jobs to run at once when the user names none: one per core.
unsigned DefaultJobCount();

// The threads a file's stream keeps busy with its stages on threads of
// their own: the effect's, the reader's and the writer's, and with the
// figures measured one more for each side.
unsigned StreamThreads(bool measured);

// Whether `jobs` streams of `threadsEach` threads fit the cores. Where
// they do not, each stream runs on its job's thread alone: the jobs
// already keep every core busy, and threads beyond that only take turns
// and wait for each other.
bool StreamThreadsFit(std::size_t jobs, unsigned threadsEach);

// The threads a stream's loudness and true peak keep busy with threads of
// their own: for its input and its output, a loudness thread and
// `truePeakWorkers` for the true peak.
unsigned CostlyFigureThreads(unsigned truePeakWorkers);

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
