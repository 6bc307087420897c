/*
 * Loads the built bundle into a lilv world made on first use and shared from then on, and runs
 * instances of its plug-in on buffers they own. An instance sizes its buffers, sets the default
 * controls, connects the ports and then activates. If instantiation is refused, the pointer stays
 * null and both the constructor and the destructor stop there.
 */
#include "tests/lv2/bundle_under_test.h"

#include <stdexcept>
#include <string>

#include "include/sorvanta_parameters.h"
#include "lv2/identity.h"

namespace sorvanta::testing {

Bundle& Bundle::Get()
{
    static Bundle bundle;
    return bundle;
}

Bundle::Bundle()
{
    world_ = lilv_world_new();
    // lilv expects the URI of a bundle directory to end in a slash.
    LilvNode* bundleUri = lilv_new_file_uri(world_, nullptr, SORVANTA_LV2_BUNDLE_DIR "/");
    lilv_world_load_bundle(world_, bundleUri);
    lilv_node_free(bundleUri);
    LilvNode* pluginUri = lilv_new_uri(world_, lv2::kPluginUri);
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), pluginUri);
    lilv_node_free(pluginUri);
    if (plugin_ == nullptr) throw std::runtime_error(std::string("no plug-in in ") + SORVANTA_LV2_BUNDLE_DIR);
}

BundleInstance::BundleInstance(double sampleRate)
{
    instance_ = lilv_plugin_instantiate(Bundle::Get().Plugin(), sampleRate, nullptr);
    if (instance_ == nullptr) return;
    // Sized before the ports are connected: growing a vector later would move its data and leave
    // the port on freed memory.
    for (auto& buffer : audio_) buffer.assign(kMaxFrames, 0.0f);
    for (std::size_t i = 0; i < lv2::kControlPorts.size(); ++i) {
        controls_[i] = static_cast<float>(kParameterTable[lv2::kControlPorts[i].parameter].creationDefault);
    }
    ConnectOwnBuffers();
    lilv_instance_activate(instance_);
}

BundleInstance::~BundleInstance()
{
    if (instance_ == nullptr) return;
    lilv_instance_deactivate(instance_);
    lilv_instance_free(instance_);
}

void BundleInstance::ConnectOwnBuffers()
{
    for (const lv2::AudioPortSpec& port : lv2::kAudioPorts) Connect(port.index, audio_[port.index].data());
    for (const lv2::ControlPortSpec& port : lv2::kControlPorts) Connect(port.index, &Control(port.index));
}

} // namespace sorvanta::testing
