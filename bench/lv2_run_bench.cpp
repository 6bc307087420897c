// The bundle's run() beside the peer widener's (Calf's Haas Enhancer from
// Debian's calf-plugins), both loaded through lilv as a host loads them:
// 48 kHz, the same noise in the same 512-frame blocks, 98304 frames per
// iteration, every control at its default. Like a host (and lv2bench),
// each plug-in gets one set of port buffers, run block after block, so
// both run on buffers in the cache. Unless told otherwise the two
// run as 9 repetitions in random interleaving, and the ratio of their
// median frame rates is printed at the end (target: at least 10).
#include <benchmark/benchmark.h>
#include <lilv/lilv.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "lv2/identity.h"

namespace {

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlockFrames = 512;
constexpr std::uint32_t kFramesPerIteration = 192 * kBlockFrames;
constexpr char kPeerUri[] = "http://calf.sourceforge.net/plugins/HaasEnhancer";

LilvWorld* World()
{
    static LilvWorld* world = [] {
        LilvWorld* w = lilv_world_new();
        lilv_world_load_all(w); // the peer, where the system keeps it
        LilvNode* bundle = lilv_new_file_uri(w, nullptr, SORVANTA_LV2_BUNDLE_DIR "/");
        lilv_world_load_bundle(w, bundle);
        lilv_node_free(bundle);
        return w;
    }();
    return world;
}

// One instance with every port on a buffer of its own: audio inputs hold
// noise, control inputs their defaults.
class Running {
public:
    explicit Running(const char* uri)
    {
        LilvNode* node = lilv_new_uri(World(), uri);
        plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(World()), node);
        lilv_node_free(node);
        if (plugin_ == nullptr) throw std::runtime_error(std::string("not installed: ") + uri);
        instance_ = lilv_plugin_instantiate(plugin_, kRate, nullptr);
        if (instance_ == nullptr) throw std::runtime_error(std::string("cannot instantiate ") + uri);

        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin_);
        std::vector<float> defaults(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
        controls_.assign(ports, 0.0f);
        LilvNode* audio = lilv_new_uri(World(), LILV_URI_AUDIO_PORT);
        LilvNode* control = lilv_new_uri(World(), LILV_URI_CONTROL_PORT);
        LilvNode* input = lilv_new_uri(World(), LILV_URI_INPUT_PORT);
        std::mt19937 noise(1);
        std::uniform_real_distribution<float> amplitude(-0.5f, 0.5f);
        for (std::uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
            if (lilv_port_is_a(plugin_, port, audio)) {
                std::vector<float>& buffer = audio_.emplace_back(kBlockFrames);
                if (lilv_port_is_a(plugin_, port, input)) {
                    for (float& sample : buffer) sample = amplitude(noise);
                }
                lilv_instance_connect_port(instance_, i, buffer.data());
            } else if (lilv_port_is_a(plugin_, port, control)) {
                controls_[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(instance_, i, &controls_[i]);
            }
        }
        for (LilvNode* n : {audio, control, input}) lilv_node_free(n);
        lilv_instance_activate(instance_);
    }

    ~Running()
    {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }

    // kFramesPerIteration frames in blocks of kBlockFrames.
    void RunIteration()
    {
        for (std::uint32_t done = 0; done < kFramesPerIteration; done += kBlockFrames) {
            lilv_instance_run(instance_, kBlockFrames);
        }
        benchmark::DoNotOptimize(audio_.back().data());
    }

private:
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    std::vector<std::vector<float>> audio_;
    std::vector<float> controls_;
};

void RunPlugin(benchmark::State& state, const char* uri)
{
    Running running(uri);
    for (auto _ : state) running.RunIteration();
    state.SetItemsProcessed(state.iterations() * kFramesPerIteration);
}

const std::string kSorvantaName = "Sorvanta/512-frame blocks";
const std::string kPeerName = "CalfHaasEnhancer/512-frame blocks";

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark(kSorvantaName.c_str(), RunPlugin, sorvanta::lv2::kPluginUri);
    benchmark::RegisterBenchmark(kPeerName.c_str(), RunPlugin, kPeerUri);
    sorvanta::bench::RatioReporter reporter({kSorvantaName, "Sorvanta"}, {kPeerName, "Calf Haas Enhancer"},
                                            "at least 10");
    const int status = sorvanta::bench::RunInterleaved(argc, argv, reporter);
    lilv_world_free(World());
    return status;
}
