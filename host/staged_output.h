// OUT is written under a temporary name in its own directory and renamed
// onto OUT only when complete, so OUT is never seen half-written, and an
// input that is also the output survives a failure.
#pragma once

#include <string>

#include "host/unique_fd.h"

namespace sorvanta::host {

class StagedOutput {
public:
    // Creates a new, uniquely named file beside `target`. Throws HostError
    // naming `target` when that directory cannot take it.
    explicit StagedOutput(const std::string& target);
    // Removes the temporary file unless Commit() succeeded.
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    int Descriptor() const { return fd_.Get(); }
    const std::string& Target() const { return target_; }

    // Gives the file the permissions a newly created OUT would have (or
    // those of the OUT it replaces) and renames it onto OUT. Throws
    // HostError.
    void Commit();

private:
    std::string target_;
    std::string temporary_;
    UniqueFd fd_;
    bool committed_ = false;
};

} // namespace sorvanta::host
