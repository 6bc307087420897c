// --mono-check FILE: the output's mono fold-down, (L + R) / 2, written for
// listening to what a mono player makes of the result. It is the mid
// signal whose level the figures compare with the stereo one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/files/sound_file.h"
#include "host/files/staged_output.h"

namespace sorvanta::host {

class MonoCheck {
public:
    // Staged at `path` in `format` (one channel): nothing appears there
    // unless its staged file is committed. Throws HostError.
    MonoCheck(const std::string& path, const SoundFormat& format);

    // The output's next frames; `right` null for a mono stream, whose fold
    // down is itself. Throws HostError.
    void Add(const double* left, const double* right, std::size_t frames);

    // Completes the file; it takes its place with the run's other outputs
    // (CommitTogether). Throws HostError.
    void Finish();
    StagedOutput& Staged() { return staged_; }

private:
    template <typename Stored>
    void WriteAs(std::size_t frames);

    StagedOutput staged_;
    SoundWriter writer_;  // after staged_: closed before the staged file goes
    std::vector<double> mid_;
};

} // namespace sorvanta::host
