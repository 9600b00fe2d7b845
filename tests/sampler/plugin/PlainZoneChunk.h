#pragma once
// The chunk of a sampler made in-process whose program 0 holds one plain zone
// over every key: no envelope, filter or velocity response, root key 60.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "PluginTestSupport.h"

namespace plugintest {

// The zones of a patch by their file's name.
inline std::map<std::string, VstSample*> zonesByFile(VstSamplerPatch* patch)
{
    std::map<std::string, VstSample*> zones;
    for (int32_t i = 0; patch && i < patch->getSampleCount(); ++i) {
        VstSample* zone = patch->getSample(i);
        char name[VstPath::kTextSize] = {};
        if (zone->getPath() && zone->getPath()->getFileName(name))
            zones[name] = zone;
    }
    return zones;
}

// A new zone of the program on the file over the keys: no envelope,
// filter or velocity response; not added to the program yet.
inline VstSample* newPlainZone(VstSamplerEdit& maker, VstSamplerPatch* patch, const std::filesystem::path& wave,
                               int32_t lowKey, int32_t highKey, int32_t rootKey)
{
    VstSample* zone = maker.getSamplesPool()->newSample(patch);
    VstPath path(wave.c_str());
    zone->setPath(&path);
    zone->setKeyRange(lowKey, highKey);
    zone->rootKey = rootKey;
    zone->velocityAmount = 0.0f;
    zone->ampEnvelopeOn = 0;
    zone->filterOn = 0;
    return zone;
}

// The maker's chunk (bank or program 0) once its programs are loaded; the
// maker is closed.
inline std::vector<uint8_t> takeChunk(VstSamplerEdit& maker, bool bank)
{
    maker.loadPlayedPrograms();
    void* data = nullptr;
    const int32_t size = maker.getChunk(&data, !bank);
    EXPECT_GT(size, 0);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + std::max(size, 0));
    maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    return chunk;
}

// `shape` adds to the program before the chunk (bank or program) is taken.
inline std::vector<uint8_t> plainZoneChunk(
    const std::filesystem::path& wave, bool bank,
    const std::function<void(VstSamplerEdit&, VstSamplerPatch&, VstSample&)>& shape = {})
{
    VstSamplerEdit maker(quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* patch = maker.getProgramPatch(0);
    VstSample* zone = newPlainZone(maker, patch, wave, 0, 127, 60);
    EXPECT_TRUE(patch->addSample(zone));
    if (shape)
        shape(maker, *patch, *zone);
    return takeChunk(maker, bank);
}

} // namespace plugintest
