// The commands the host runs, each from parsed options to its output.
// Failures are thrown as HostError; messages go to stderr, results to
// stdout.
#pragma once

#include "host/cli/command_line.h"

namespace sorvanta::host {

// sorvanta process IN OUT, or process -o DIR IN...: the exit status (1
// when a file of a batch failed; a single file's failure is thrown).
int RunProcess(const Options& options);

// sorvanta analyze FILE
void RunAnalyze(const Options& options);

// sorvanta preset
void RunPreset(const Options& options);

// sorvanta info
void RunInfo(const Options& options);

// sorvanta formats
void RunFormats(const Options& options);

} // namespace sorvanta::host
