// A small file the host writes in one go (the report, the picture): staged
// beside its target when made, so that a target that cannot be written is
// found before the long work starts, and renamed onto it only once whole.
#pragma once

#include <string>

#include "host/files/staged_output.h"

namespace sorvanta::host {

class WholeFileOutput {
public:
    // Throws HostError naming `target`.
    explicit WholeFileOutput(const std::string& target) : staged_(target) {}

    // Writes `contents` and puts the file in place. Throws HostError.
    void Finish(const std::string& contents);

private:
    StagedOutput staged_;
};

} // namespace sorvanta::host
