// One running copy of the plug-in: the host's port buffers, the mix and
// the 64-bit samples it works on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/following_delay_mix.h"
#include "lv2/ports.h"

namespace sorvanta::lv2 {

class Instance {
public:
    // Samples converted to 64 bits and mixed at a time.
    static constexpr std::uint32_t kBlockSamples = 1024;

    // Rates the plug-in accepts, in Hz: at least one sample per second, up
    // to eight times 96 kHz.
    static constexpr double kLowestRate = 1.0;
    static constexpr double kHighestRate = 768000.0;

    // A new instance for `sampleRate`, with its delay ring sized for the
    // longest Delay at that rate (rounded to whole Hz); null when the rate
    // is outside the accepted range or memory runs out. Allocates.
    static std::unique_ptr<Instance> Create(double sampleRate) noexcept;

    // The audio thread. Any index outside the ports is ignored.
    void Connect(std::uint32_t port, void* data) noexcept;
    // Silence in the delay ring, as at the start of a stream.
    void Reset() noexcept { mix_.Reset(); }
    // Mixes `frames` frames from the inputs into the outputs with the
    // controls as they are now. The audio thread: allocates nothing,
    // takes no lock, makes no system call. Does nothing while an audio
    // port has no buffer.
    void Run(std::uint32_t frames) noexcept;

private:
    Instance() = default;

    std::array<float*, kPortCount> ports_{};
    FollowingDelayMix mix_;
    std::unique_ptr<double[]> samples_; // kBlockSamples left, then kBlockSamples right
};

} // namespace sorvanta::lv2
