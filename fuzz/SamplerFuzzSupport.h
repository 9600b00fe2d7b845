#pragma once
// One opened sampler per fuzz process, with a host that answers only its
// version: the harnesses over the plug-in's readers share it.

#include <cstdint>
#include <cstdlib>

#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSampler.h"

namespace fuzzsupport {

inline intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

inline VstSamplerEdit& sampler()
{
    static VstSamplerEdit* instance = [] {
        // A reader's question (a missing file) is answered on stderr: a
        // window would wait for a click that never comes under a display.
        ::setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
        auto* s = new VstSamplerEdit(quietHost);
        s->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        return s;
    }();
    return *instance;
}

// Why the zone would not play on the keyboard (keys or velocities outside 0
// to 127, or a band whose ends cross); null when it would.
inline const char* offTheKeyboard(const VstSample& zone)
{
    if (zone.keyLow < 0 || zone.keyLow > zone.keyHigh || zone.keyHigh > 127)
        return "keys off the keyboard";
    if (zone.velocityLow < 0 || zone.velocityLow > zone.velocityHigh || zone.velocityHigh > 127)
        return "velocities out of range";
    return nullptr;
}

} // namespace fuzzsupport
