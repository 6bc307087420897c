// A small file the host writes in one go (the report, the picture): staged
// beside its target when made, so that a target that cannot be written is
// found before the long work starts, and renamed onto it only once whole
// and once the run's other outputs are whole too (CommitTogether()).
#pragma once

#include <string>

#include "host/files/staged_output.h"

namespace sorvanta::host {

class WholeFileOutput {
public:
    // Throws HostError naming `target`.
    explicit WholeFileOutput(const std::string& target) : staged_(target) {}

    // Writes `contents` into the staged file. Throws HostError.
    void Write(const std::string& contents);
    StagedOutput& Staged() { return staged_; }

    // Write() and put the file in place at once. Throws HostError.
    void Finish(const std::string& contents)
    {
        Write(contents);
        staged_.Commit();
    }

private:
    StagedOutput staged_;
};

} // namespace sorvanta::host
