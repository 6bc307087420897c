// The built bundle loaded through lilv, as a host loads it, and one
// instance of it with buffers of its own.
#pragma once

#include <lilv/lilv.h>

#include <array>
#include <cstdint>
#include <vector>

#include "lv2/ports.h"

namespace sorvanta::testing {

// The world holding the bundle alone; made once per test program.
class Bundle {
public:
    static Bundle& Get();
    LilvWorld* World() const { return world_; }
    const LilvPlugin* Plugin() const { return plugin_; }

private:
    Bundle();
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
};

class BundleInstance {
public:
    static constexpr std::uint32_t kMaxFrames = 8192;

    // Instantiated and activated; Ready() is false when instantiate refused.
    explicit BundleInstance(double sampleRate);
    ~BundleInstance();
    BundleInstance(const BundleInstance&) = delete;
    BundleInstance& operator=(const BundleInstance&) = delete;

    bool Ready() const { return instance_ != nullptr; }
    // Every port on this instance's own buffers and controls (the defaults).
    void ConnectOwnBuffers();
    void Connect(std::uint32_t port, void* data) { lilv_instance_connect_port(instance_, port, data); }
    void Run(std::uint32_t frames) { lilv_instance_run(instance_, frames); }

    std::vector<float>& Audio(lv2::PortIndex port) { return audio_[port]; }
    float& Control(lv2::PortIndex port) { return controls_[port - lv2::kDryOutPort]; }

private:
    LilvInstance* instance_ = nullptr;
    std::array<std::vector<float>, 4> audio_;
    std::array<float, lv2::kControlPorts.size()> controls_{};
};

} // namespace sorvanta::testing
