// A fuzz target's entry point without libFuzzer, for the 32-bit Windows
// build, where libFuzzer does not run: every file of the directories given
// once, then a fixed series of pseudo-random inputs, so the DLL's own code
// paths (32-bit pointers, its vector kernels) meet the same hostile inputs
// as the native fuzz runs.
//
//   TARGET_replay [--random N] DIRECTORY...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size);

namespace {

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv)
{
    long randomInputs = 0;
    std::vector<std::filesystem::path> directories;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--random" && i + 1 < argc) {
            randomInputs = std::strtol(argv[++i], nullptr, 10);
        } else {
            directories.emplace_back(argument);
        }
    }

    long files = 0;
    for (const auto& directory : directories) {
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            if (!entry.is_regular_file()) continue;
            const std::vector<std::uint8_t> bytes = FileBytes(entry.path());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++files;
        }
    }

    // The same series on every run, so a failure can be repeated.
    std::mt19937 generator(20261223);
    std::uniform_int_distribution<std::size_t> length(0, 2048);
    std::uniform_int_distribution<unsigned> byte(0, 255);
    std::vector<std::uint8_t> bytes;
    for (long n = 0; n < randomInputs; ++n) {
        bytes.resize(length(generator));
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(byte(generator));
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%ld inputs from files, %ld random inputs: no failure\n", files, randomInputs);
    return 0;
}
