// The reader of the controller file "controllers.ini", with the sampler's
// parameter names. Whatever it takes must be a real target, and the table
// written out must read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSampler.h"
#include "fuzz/SamplerFuzzSupport.h"

namespace controllerfilefuzz {

namespace {

using fuzzsupport::sampler;

bool isTarget(int32_t p)
{
    return (p >= 0 && p < VstSampler::kZoneParametersPerChannel) ||
           (p >= MidiControllerMap::kQuickControlBase &&
            p < MidiControllerMap::kQuickControlBase + MidiControllerMap::kQuickControls);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VsMidiControllerReceiver receiver(sampler());
    MidiControllerMap& map = MidiControllerMap::instance();
    map.clear();
    const bool taken = map.readText(std::string_view(reinterpret_cast<const char*>(data), size), receiver);
    int32_t targets[MidiControllerMap::kControllers];
    bool any = false;
    for (int32_t c = 0; c < MidiControllerMap::kControllers; ++c) {
        targets[c] = map.getTarget(c);
        if (targets[c] != -1 && !isTarget(targets[c]))
            std::abort();
        any = any || targets[c] != -1;
    }
    if (taken != any)
        std::abort();
    const std::string written = map.fileText(receiver);
    map.clear();
    map.readText(written, receiver);
    for (int32_t c = 0; c < MidiControllerMap::kControllers; ++c)
        if (map.getTarget(c) != targets[c])
            std::abort();
    return 0;
}

} // namespace controllerfilefuzz
