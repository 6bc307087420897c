#include "host/cli/batch_runner.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "host/analysis/true_peak_meter.h"
#include "host/files/distinct_files.h"
#include "host/host_error.h"
#include "host/message_text.h"

namespace sorvanta::host {
namespace {

std::string FailureMessage(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

// Jobs running at once take and give back the same large buffers file
// after file. The C library maps each such buffer afresh and unmaps it
// when freed: the next file then faults every page in again, and each
// unmap interrupts every core that runs another job to flush its address
// translations. Kept on the heap instead, and not handed back, the
// buffers of one file serve the next one, already in memory: 16 files of
// 60 s at -j 15 took 0.77-0.87 of the time, with 5-8 MB more at the peak.
// One job at a time gains little from it (0.95) and would keep 8 MB more.
void KeepLargeBuffersForTheNextJobs()
{
#if defined(__GLIBC__)
    constexpr int kLargestFromTheHeap = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestFromTheHeap);
    mallopt(M_TRIM_THRESHOLD, kLargestFromTheHeap);
#endif
}

// The threads a file's stream keeps busy with its stages on threads of
// their own: the effect's, the reader's and the writer's, and with the
// figures measured one more for each side.
unsigned StreamThreads(bool measured) { return measured ? 5 : 3; }

// Whether `jobs` streams of `threadsEach` threads fit the cores.
bool StreamThreadsFit(std::size_t jobs, unsigned threadsEach)
{
    // A stream's threads spend about half their time waiting for each
    // other: one keeps some two cores busy with the figures, one and a
    // half without (bench/README.md).
    return jobs * threadsEach <= 2 * static_cast<std::size_t>(DefaultJobCount());
}

// The threads a stream's loudness and true peak keep busy on threads of
// their own: for its input and its output, a loudness thread and
// `truePeakWorkers` for the true peak.
unsigned CostlyFigureThreads(unsigned truePeakWorkers) { return 2 * (1 + truePeakWorkers); }

} // namespace

unsigned DefaultJobCount() { return std::max(1u, std::thread::hardware_concurrency()); }

JobThreads BatchJobThreads(std::size_t jobsInFlight, bool figures)
{
    JobThreads threads;
    const unsigned stageThreads = StreamThreads(figures);
    threads.stagesOnThreads = StreamThreadsFit(jobsInFlight, stageThreads);
    const unsigned truePeakWorkers = analysis::TruePeakMeter::WorkersFor(static_cast<unsigned>(jobsInFlight));
    const unsigned streamThreads = threads.stagesOnThreads ? stageThreads : 1;
    threads.measuring = {StreamThreadsFit(jobsInFlight, streamThreads + CostlyFigureThreads(truePeakWorkers)),
                         truePeakWorkers};
    return threads;
}

std::vector<std::optional<std::string>> RunJobs(
    std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job,
    const std::function<void(std::size_t, const std::string&)>& onFailure)
{
    std::vector<std::optional<std::string>> failures(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (...) {
                failures[i] = FailureMessage(std::current_exception());
                // A failure to report one failure must not stop the batch.
                try {
                    onFailure(i, *failures[i]);
                } catch (...) {
                }
            }
        }
    };
    const std::size_t workers = std::min<std::size_t>(std::max(1u, threads), count);
    if (workers <= 1) {
        work();
        return failures;
    }
    KeepLargeBuffersForTheNextJobs();
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        // Where the system gives fewer threads than asked (a limit on
        // processes), the batch goes on with those it gave: every worker
        // takes files until none is left. With none at all, the files run
        // here, one at a time.
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (pool.empty()) work();
    for (auto& thread : pool) thread.join();
    return failures;
}

std::string BatchOutputPath(const std::string& input, const std::string& directory, const std::string& suffix)
{
    const std::filesystem::path in(input);
    std::string name = in.stem().string() + suffix + in.extension().string();
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

void CheckBatchTargets(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs)
{
    const auto clash = FindSameFile(inputs, outputs);
    if (!clash) return;
    const std::size_t i = clash->output;
    if (!clash->withInput) {
        throw UsageError(QuotedName(inputs[clash->other]) + " and " + QuotedName(inputs[i]) +
                         " would both be written to " + QuotedName(outputs[i]) +
                         "; choose another --suffix or output directory");
    }
    if (clash->other == i) {
        throw UsageError(QuotedName(inputs[i]) + " would be written over itself; give the outputs a --suffix (such as "
                         "--suffix -wide) or another directory with -o");
    }
    throw UsageError(QuotedName(inputs[i]) + " would be written over the input " + QuotedName(inputs[clash->other]) +
                     "; choose another --suffix or output directory");
}

} // namespace sorvanta::host
