/*
 * Turns every path into the keys of the file it reaches and looks for a key shared by two outputs,
 * or by an output and an input. RequireDistinctFiles() hands FindSameFile() the bare paths, then
 * uses the indices it gets back to pick the roles and paths for the error text. Two inputs that
 * are one file are not compared, so a run may read the same file twice.
 */
#include "host/files/distinct_files.h"

#include <map>

#include "host/files/file_identity.h"
#include "host/host_error.h"
#include "host/message_text.h"

namespace sorvanta::host {
namespace {

std::string Described(const RunFile& file, FileRole role)
{
    if (file.path == "-") return file.role + (role == FileRole::Output ? " (standard output)" : " (standard input)");
    return file.role + " " + QuotedName(file.path);
}

std::vector<std::string> Paths(const std::vector<RunFile>& files)
{
    std::vector<std::string> paths;
    for (const auto& file : files) paths.push_back(file.path);
    return paths;
}

} // namespace

std::optional<SameFile> FindSameFile(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                                     const MayReplace& mayReplace)
{
    // A multimap, since several inputs may share a key and mayReplace has to be asked about each
    // of them.
    std::multimap<std::string, std::size_t> inputAt;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        for (auto& key : FileKeys(inputs[i], FileRole::Input)) inputAt.emplace(std::move(key), i);
    }
    std::map<std::string, std::size_t> outputAt;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto keys = FileKeys(outputs[i], FileRole::Output);
        for (const auto& key : keys) {
            if (const auto earlier = outputAt.find(key); earlier != outputAt.end() && earlier->second != i) {
                return SameFile{i, false, earlier->second};
            }
            const auto [first, last] = inputAt.equal_range(key);
            for (auto input = first; input != last; ++input) {
                // An empty mayReplace allows nothing. Otherwise every input under this key must be
                // allowed: one refusal is a clash.
                if (!mayReplace || !mayReplace(i, input->second)) return SameFile{i, true, input->second};
            }
        }
        // Entered after the checks, so that an output meets only those before it. With three
        // outputs, the first and last being one file, the result is {2, false, 0}.
        for (const auto& key : keys) outputAt.emplace(key, i);
    }
    return std::nullopt;
}

void RequireDistinctFiles(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs,
                          const MayReplace& mayReplace)
{
    const auto clash = FindSameFile(Paths(inputs), Paths(outputs), mayReplace);
    if (!clash) return;
    const RunFile& output = outputs[clash->output];
    if (clash->withInput) {
        throw UsageError(Described(output, FileRole::Output) + " would be written over " +
                         Described(inputs[clash->other], FileRole::Input) + "; give it another name");
    }
    const RunFile& earlier = outputs[clash->other];
    // Only when both are spelt "-". A "-" and a named file that standard output is redirected to
    // get the general message below.
    if (output.path == "-" && earlier.path == "-") {
        throw UsageError(earlier.role + " and " + output.role +
                         " would both go to standard output; give one of them a file name");
    }
    throw UsageError(Described(earlier, FileRole::Output) + " and " + Described(output, FileRole::Output) +
                     " are the same file; give each output a name of its own");
}

} // namespace sorvanta::host
