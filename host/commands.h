// The commands the host runs, each from parsed options to its output.
// Failures are thrown as HostError; messages go to stderr, results to
// stdout.
#pragma once

#include "host/command_line.h"

namespace sorvanta::host {

// sorvanta process IN OUT
void RunProcess(const Options& options);

// sorvanta preset
void RunPreset(const Options& options);

// sorvanta info
void RunInfo(const Options& options);

} // namespace sorvanta::host
