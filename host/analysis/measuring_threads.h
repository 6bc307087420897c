// The threads the costly figures of one signal (loudness, true peak) may
// start. A run on its own spreads them over the processors that are
// free; a batch sizes them to its jobs in flight, and where every core
// already has a job, measures them in line on the thread that feeds them.
#pragma once

namespace sorvanta::host::analysis {

struct MeasuringThreads {
    // False: loudness and true peak in line, on the caller's thread.
    bool ofTheirOwn = true;
    // Threads for the true peak when ofTheirOwn (0: as suits one stream).
    unsigned truePeakWorkers = 0;
};

} // namespace sorvanta::host::analysis
