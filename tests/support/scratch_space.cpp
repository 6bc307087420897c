/*
 * Gives each test its own directory and registry path, both named by UniqueName(). The directory
 * exists from construction and is removed with its contents by the destructor, while the key is
 * just a name until something writes below it. Snapshot() reads files through ReadFile(), so its
 * contents are exact bytes.
 */
#include "tests/support/scratch_space.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace sorvanta::testing {
namespace {

std::string UniqueName()
{
    // Keeps names within one process distinct even if clock and random value repeat; atomic, so
    // threads draw different numbers.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    std::ostringstream name;
    name << "sorvanta-test-" << std::chrono::steady_clock::now().time_since_epoch().count() << '-' << random()
         << '-' << counter++;
    return name.str();
}

} // namespace

ScratchDirectory::ScratchDirectory()
{
    // A directory of our own: one that already exists is never taken.
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = std::filesystem::absolute(temporary / UniqueName());
        // Returns false when the directory already exists, which leads to another name; other
        // failures throw at once.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch directory");
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    // A test may have taken away write permission.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    // The error_code overloads keep a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::File(const std::string& name) const
{
    return (std::filesystem::path(path_) / name).string();
}

std::map<std::string, std::string> ScratchDirectory::Snapshot() const
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
        // Lexically: relative() would resolve a symbolic link to its target.
        const std::string name = entry.path().lexically_relative(path_).string();
        // Keys are relative to the scratch directory, so snapshots of two different directories
        // can be compared.
        entries[name] = entry.is_regular_file() ? ReadFile(entry.path().string()) : std::string("<directory>");
    }
    return entries;
}

ScratchRegistryKey::ScratchRegistryKey() : path_("Software\\" + UniqueName()) {}

ScratchRegistryKey::~ScratchRegistryKey()
{
#if defined(_WIN32)
    // Deletes the key with everything below it; the result is ignored because the test may never
    // have created it.
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
#endif
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    // An empty or unopened file inserts nothing and sets failbit on `contents`, but str() still
    // returns an empty string.
    contents << in.rdbuf();
    return contents.str();
}

void WriteFile(const std::string& path, const std::string& contents)
{
    // Replaces existing contents; binary mode keeps Windows from turning "\n" into "\r\n".
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

} // namespace sorvanta::testing
