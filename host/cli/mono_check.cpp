/*
 * Folds blocks of samples down to their mid signal and writes it through a staged one-channel file
 * in the format's own sample type, with Finish closing the writer once the last block is in.
 */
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
    // With both sides at 1.0 the fold stays 1.0, and 0.5 with -0.25 gives 0.125, so halving the
    // sum adds no clipping of its own.
    for (std::size_t i = 0; i < frames; ++i) mid_[i] = right != nullptr ? (left[i] + right[i]) * 0.5 : left[i];
    switch (writer_.Type()) {
    case SampleType::Short: WriteAs<short>(frames); break;
    case SampleType::Int: WriteAs<int>(frames); break;
    case SampleType::Float: WriteAs<float>(frames); break;
    // mid_ already holds doubles, so it is written without a converted copy.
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

void MonoCheck::Finish()
{
    writer_.Close();
}

} // namespace sorvanta::host
