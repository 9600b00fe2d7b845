#include "sampler/import/ZeroXImport.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/ZeroXFile.h"
#include "sampler/plugin/VstSampler.h"

namespace {

int32_t clampUnit127(int32_t value)
{
    return value < 0 ? 0 : value > 127 ? 127 : value;
}

void nameZeroXProgram(VstSamplerPatch* program, VstSampler* sampler, const char* name)
{
    if (sampler)
        sampler->setPatchName(program, name);
    else
        program->setName(name);
}

} // namespace

int32_t importGroove(const VstPath& path, VstSamplerPatch* program, VstSampler* sampler,
                     VstSamplerPatch::KeyPlacement& placement, bool merge, const std::vector<int32_t>* slices)
{
    if (!program || path.isEmpty() || path.isUrl())
        return 0;
    VstSamplesPool* pool = sampler ? sampler->getSamplesPool() : program->getPool();
    if (!pool)
        return 0;
    auto* groove = new (std::nothrow) ZeroXFile();
    if (!groove)
        return 0;
    VstPath* wave = nullptr;
    if (!groove->read(path) || !(wave = groove->findWaveFile(true))) {
        groove->removeReference();
        return 0;
    }

    char name[VstPath::kTextSize] = {};
    path.getFileName(name);
    if (char* dot = std::strrchr(name, '.'))
        *dot = 0;
    if (!merge) {
        program->clear(false);
        nameZeroXProgram(program, sampler, name);
    } else if (program->getTotalSampleCount() == 0) {
        nameZeroXProgram(program, sampler, name);
    }

    const int32_t markerCount = groove->getMarkerCount();
    const int32_t band = markerCount > 0 ? 127 / (markerCount / 129 + 1) : 127;
    if (placement.keyLow == -1)
        placement.keyLow = placement.keyHigh = 36;
    // A base key outside the keyboard is no key: the drop's key is kept.
    const int32_t baseKey = groove->getExtras();
    if (baseKey >= 0 && baseKey <= 127)
        placement.keyLow = placement.keyHigh = baseKey;
    const int32_t startKey = ((placement.keyLow % 128) + 128) % 128;
    int32_t velocityLow = 0;
    int32_t velocityHigh = band;
    auto nextBand = [&] {
        velocityLow = clampUnit127(velocityLow + band + 1);
        velocityHigh = clampUnit127(velocityHigh + band + 1);
    };

    int32_t used = 0;
    for (int32_t s = 0; s < markerCount - 1; ++s) {
        const int32_t key = (startKey + used) % 128;
        if (slices && std::find(slices->begin(), slices->end(), s) == slices->end()) {
            if (s != 0 && key == startKey)
                nextBand();
            ++used;
            continue;
        }
        ZeroXFile::Marker* from = groove->getMarker(s);
        ZeroXFile::Marker* to = groove->getMarker(s + 1);
        if (!from || !to)
            break;
        VstSample* zone = pool->newSample(program);
        if (!zone)
            break;
        VstSample::KeyRecord range{key, key, velocityLow, velocityHigh};
        if (!zone->setSampleFile(wave, &range, false, false)) {
            pool->deleteSample(zone);
            continue;
        }
        if (s != 0 && key == startKey)
            nextBand();
        zone->loadSample(false);
        // Markers may come in either order; the slice is what lies between them.
        const double start = std::min(from->position, to->position);
        const double end = std::max(from->position, to->position);
        zone->setSampleRange(start, end, zone->getRangeValue());
        zone->setRanges(VstSample::Ranges{key, key, velocityLow, velocityHigh}, key);
        zone->releaseAudio(false);
        if (!program->addSample(zone)) {
            pool->deleteSample(zone);
            break;
        }
        char zoneName[64] = {};
        std::snprintf(zoneName, sizeof zoneName, "%s", from->name.c_str());
        if (sampler) {
            sampler->setSampleName(zone, zoneName);
            sampler->setSampleSelected(zone, true, true);
            sampler->setEditSample(zone);
        } else {
            zone->setName(zoneName);
            zone->setSelected(true);
        }
        ++used;
    }
    program->loadSamples();
    if (sampler)
        sampler->programChanged(program, true);
    wave->removeReference();
    groove->removeReference();
    return used;
}
