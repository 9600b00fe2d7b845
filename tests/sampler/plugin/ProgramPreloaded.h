#pragma once
// Until the streaming thread has read a program's preloads into memory, as the
// module's sampler tracks them: a note then plays from its first frame.

#include <cstdint>

#include "PluginTestSupport.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/SampleAudioFileNewDs.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"

namespace plugintest {

// Program `number` (the current one for -1); false for one without zones.
inline bool programPreloaded(VstTestHost& host, int32_t number = -1)
{
    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    if (!sampler)
        return false;
    VstSamplerPatch* program = sampler->getProgramPatch(number < 0 ? sampler->getProgram() : number);
    if (!program || program->getSampleCount() == 0)
        return false;
    return pollUntil(
        [&] {
            for (int32_t z = 0; z < program->getSampleCount(); ++z) {
                VstSample* zone = program->getSample(z);
                SampleAudioFileNewDs* file = zone->loaded ? zone->getAudioFile() : nullptr;
                if (!file || !file->arePinnedPagesCached())
                    return false;
            }
            return true;
        },
        5);
}

} // namespace plugintest
