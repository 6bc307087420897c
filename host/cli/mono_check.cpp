#include "host/cli/mono_check.h"

#include <sys/stat.h>

#include <filesystem>
#include <type_traits>

#include "host/host_error.h"
#include "host/stream/sample_conversion.h"

namespace sorvanta::host {

MonoCheck::MonoCheck(const std::string& path, const SoundFormat& format)
    : staged_(path), writer_(staged_.Descriptor(), staged_.Name(), format)
{
}

void MonoCheck::Add(const double* left, const double* right, std::size_t frames)
{
    mid_.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) mid_[i] = right != nullptr ? (left[i] + right[i]) * 0.5 : left[i];
    switch (writer_.Type()) {
    case SampleType::Short: WriteAs<short>(frames); break;
    case SampleType::Int: WriteAs<int>(frames); break;
    case SampleType::Float: WriteAs<float>(frames); break;
    case SampleType::Double: writer_.Write(mid_.data(), frames); break;
    }
}

// Integers rounded to the nearest step and saturated as OUT's are (a
// listening copy needs no dither); floats keep every value.
template <typename Stored>
void MonoCheck::WriteAs(std::size_t frames)
{
    std::vector<Stored> stored(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        if constexpr (std::is_floating_point_v<Stored>) {
            stored[i] = static_cast<Stored>(mid_[i]);
        } else {
            stored[i] = static_cast<Stored>(QuantiseSample(mid_[i], writer_.Quantiser()));
        }
    }
    writer_.Write(stored.data(), frames);
}

void MonoCheck::Commit()
{
    writer_.Close();
    staged_.Commit();
}

namespace {

bool SameFile(const std::string& a, const std::string& b)
{
    if (a == "-" || b == "-") return a == b;
    struct stat first{}, second{};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    std::error_code error;
    const auto canonicalA = std::filesystem::weakly_canonical(a, error);
    if (error) return false;
    const auto canonicalB = std::filesystem::weakly_canonical(b, error);
    return !error && canonicalA == canonicalB;
}

} // namespace

void RequireDistinctFile(const std::string& option, const std::string& path, const std::vector<std::string>& others)
{
    for (const auto& other : others) {
        if (SameFile(path, other)) {
            throw UsageError(option + " " + path + " names the same file as " + other +
                             "; choose a file of its own");
        }
    }
}

} // namespace sorvanta::host
