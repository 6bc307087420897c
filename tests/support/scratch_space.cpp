#include "support/scratch_space.h"

#include <atomic>
#include <chrono>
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
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    std::ostringstream name;
    name << "sorvanta-test-" << std::chrono::steady_clock::now().time_since_epoch().count() << '-' << random()
         << '-' << counter++;
    return name.str();
}

} // namespace

ScratchDirectory::ScratchDirectory() : path_(std::filesystem::temp_directory_path() / UniqueName())
{
    std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::File(const std::string& name) const
{
    return std::filesystem::absolute(path_ / name).string();
}

ScratchRegistryKey::ScratchRegistryKey() : path_("Software\\" + UniqueName()) {}

ScratchRegistryKey::~ScratchRegistryKey()
{
#if defined(_WIN32)
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
#endif
}

std::string FileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFileText(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file) throw std::runtime_error("cannot write " + path);
}

} // namespace sorvanta::testing
