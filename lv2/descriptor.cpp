// The plug-in as an LV2 host sees it: the entry points and the descriptor
// that names them. Ports and their meaning are in ports.h and the bundle's
// generated Turtle; the work is in Instance.
#include <lv2/core/lv2.h>

#include <cstring>

#include "lv2/identity.h"
#include "lv2/instance.h"

namespace sorvanta::lv2 {
namespace {

Instance* Self(LV2_Handle handle) noexcept
{
    return static_cast<Instance*>(handle);
}

// A new instance for the host's sample rate. The "instantiation" threading
// class: allocates the instance and its delay ring, sized for the longest
// Delay at this rate. Returns null for a rate below 1 Hz or above 768 kHz,
// or when memory runs out.
LV2_Handle Instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*)
{
    return Instance::Create(sampleRate).release();
}

// Stores where a port's data lives. The "audio" threading class: may be
// called between any two run() calls; allocates nothing.
void ConnectPort(LV2_Handle instance, uint32_t port, void* data)
{
    Self(instance)->Connect(port, data);
}

// Starts a fresh stream: the delay ring falls silent, as the stream of a
// newly opened file starts. The "instantiation" threading class, never
// during run(); allocates nothing.
void Activate(LV2_Handle instance)
{
    Self(instance)->Reset();
}

// Mixes one block. The "audio" threading class: allocates nothing, takes
// no lock, makes no system call.
void Run(LV2_Handle instance, uint32_t frames)
{
    Self(instance)->Run(frames);
}

// Nothing to stop: the ring keeps its storage for the next activate().
// The "instantiation" threading class; allocates nothing.
void Deactivate(LV2_Handle) {}

// Frees the instance. The "instantiation" threading class.
void Cleanup(LV2_Handle instance)
{
    delete Self(instance);
}

// No extensions. The "discovery" threading class; allocates nothing.
const void* ExtensionData(const char*)
{
    return nullptr;
}

const LV2_Descriptor kDescriptor = {
    kPluginUri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData,
};

} // namespace
} // namespace sorvanta::lv2

// The one plug-in of the bundle. The "discovery" threading class; allocates
// nothing.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &sorvanta::lv2::kDescriptor : nullptr;
}
