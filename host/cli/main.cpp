// sorvanta: runs the widening effect over sound files from the command
// line, loading the plug-in the way any host does.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "host/cli/command_line.h"
#include "host/cli/commands.h"
#include "host/files/file_size_limit.h"
#include "host/host_error.h"
#include "sorvanta_identity.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Run(const std::vector<std::string>& arguments)
{
    using namespace sorvanta::host;
    const Options options = ParseCommandLine(arguments);
    switch (options.command) {
    case Command::Help: std::fputs(UsageText(options.helpCommand).c_str(), stdout); break;
    case Command::Version: std::printf("sorvanta %s\n", SORVANTA_VERSION); break;
    case Command::Info: RunInfo(options); break;
    case Command::Formats: RunFormats(options); break;
    case Command::Process: return RunProcess(options);
    case Command::Analyze: RunAnalyze(options); break;
    case Command::Preset: RunPreset(options); break;
    }
    return 0;
}

// What the commands printed is the result of some of them (figures,
// settings, help): a run whose standard output could not take it all has
// failed, though each print went unchecked.
int WithStandardOutputChecked(int status)
{
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && std::ferror(stdout) == 0) return status;
    std::fprintf(stderr, "sorvanta: standard output: write failed%s\n",
                 flushed ? "" : (": " + sorvanta::host::WriteFailureReason(error)).c_str());
    return kExitFailure;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return WithStandardOutputChecked(Run(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const sorvanta::host::UsageError& error) {
        std::fprintf(stderr, "sorvanta: %s; try 'sorvanta --help'\n", error.what());
        return kExitUsage;
    } catch (const sorvanta::host::HostError& error) {
        std::fprintf(stderr, "sorvanta: %s\n", error.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "sorvanta: out of memory\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sorvanta: %s\n", error.what());
    }
    return kExitFailure;
}
