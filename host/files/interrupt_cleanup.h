// Lets a half-written file with a name vanish when the user interrupts
// the program (on Linux the unfinished output has no name, and needs this
// only where the file system cannot make such files). While armed,
// SIGINT, SIGTERM, SIGHUP and SIGQUIT first remove the armed file and
// then end the process as the signal would have; signals the caller has
// set to be ignored stay ignored. Several files may be armed at once, from
// any thread (a batch writes one file per worker).
#pragma once

#include <string>

namespace sorvanta::host {

class SignalBlock {
public:
    // Holds those signals back until destroyed, so that creating a
    // file and arming it happen as one step.
    SignalBlock();
    ~SignalBlock();
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
};

void ArmInterruptCleanup(const std::string& path);
void DisarmInterruptCleanup(const std::string& path);

} // namespace sorvanta::host
