// Where the result goes, and how it gets there without OUT ever being
// seen half-written:
//  - a regular OUT, or a new one, is built as a file without a name in
//    OUT's directory and takes OUT's place only when complete, with the
//    owner, group and mode of the OUT it replaces where the system allows;
//    a symbolic link is followed and its target replaced;
//  - an OUT with other hard links, or one the user may not write, is
//    refused rather than replaced;
//  - a device that can seek (such as /dev/null) is written directly;
//  - standard output ("-"), a FIFO or any other stream receives the
//    complete file at the end, assembled meanwhile without a name in
//    $TMPDIR, since containers write their headers last.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "host/files/unique_fd.h"

namespace sorvanta::host {

class StagedOutput {
public:
    // `target` as the user gave it. Throws HostError naming it when it
    // cannot be written or replaced.
    explicit StagedOutput(const std::string& target);
    // Whatever happens to the file being built, nothing of it stays unless
    // Commit() succeeded.
    ~StagedOutput();
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;

    // Where the sound file is written: a file that can seek.
    int Descriptor() const { return fd_.Get(); }
    // OUT for messages: as given, or "standard output".
    const std::string& Name() const { return name_; }
    // The same for a failure to write the file being built: a stream's
    // names the directory it is assembled in, which is what ran out.
    const std::string& WritingName() const { return writingName_.empty() ? name_ : writingName_; }

    // Puts the finished file in place. Throws HostError.
    void Commit();

    // Direct: written as it goes; Stream: sent whole by Commit(), which can
    // fail half-way and cannot be taken back; Replace: renamed into place.
    enum class Kind { Replace, Direct, Stream };
    Kind GetKind() const { return kind_; }

private:
    void StageBeside();
    void CommitReplacement();
    void LinkInPlace();

    std::string name_;
    std::string writingName_;
    std::string path_;  // with symbolic links followed
    Kind kind_ = Kind::Replace;
    UniqueFd fd_;
    UniqueFd stream_;              // Stream: where the file goes at the end
    std::string namedTemporary_;   // Replace without unnamed files: its name
    std::optional<struct stat> existing_;
    bool committed_ = false;
};

// Puts the finished outputs of one run in place, once every one of them
// has been written in full: devices first, then streams, then the files
// that are renamed into place, so that a stream that fails half-way
// leaves every file as it was. Throws HostError at the first failure.
void CommitTogether(const std::vector<StagedOutput*>& outputs);

} // namespace sorvanta::host
