// Refusing, before any work, a run that would destroy what it names: two
// outputs that are one file (one would be lost, or both appended to one
// stream), or an output that is one of the run's inputs.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvanta::host {

// Where two of a run's files are one: `output` with an earlier output, or
// with an input, at `other`.
struct SameFile {
    std::size_t output = 0;
    bool withInput = false;
    std::size_t other = 0;
};

// Which input an output may replace on purpose (process IN IN).
using MayReplace = std::function<bool(std::size_t output, std::size_t input)>;

// The first clash among `outputs` and between them and `inputs`, compared
// by the files they reach (FileKeys()).
std::optional<SameFile> FindSameFile(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                                     const MayReplace& mayReplace = {});

// A file of the run as the user named it: the option or operand ("OUT",
// "--report") and the path.
struct RunFile {
    std::string role;
    std::string path;
};

// Throws UsageError naming both files of the first clash.
void RequireDistinctFiles(const std::vector<RunFile>& inputs, const std::vector<RunFile>& outputs,
                          const MayReplace& mayReplace = {});

} // namespace sorvanta::host
