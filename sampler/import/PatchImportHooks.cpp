// Hands the program tree its importers of sliced loops, grooves and sample
// lists at start-up.

#include "framework/core/FInitializer.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/RexImport.h"
#include "sampler/import/SampleListImport.h"
#include "sampler/import/ZeroXImport.h"
#include "sampler/plugin/VstPatchImporters.h"

namespace {

int32_t rexLoop(const VstPath& path, VstSamplerPatch& patch, VstSampler* sampler,
                VstSamplerPatch::KeyPlacement& placement, bool merge)
{
    RexKeyRecord keys;
    keys.startKey = placement.keyLow < 0 ? -1 : placement.keyLow;
    keys.secondKey = placement.keyHigh;
    const int32_t made = importRexFile(&path, &patch, sampler, &keys, merge);
    // The slices' first key is where the next file is placed from.
    if (made > 0) {
        placement.keyLow = keys.startKey;
        placement.keyHigh = keys.secondKey;
    }
    return made;
}

int32_t groove(const VstPath& path, VstSamplerPatch& patch, VstSampler* sampler,
               VstSamplerPatch::KeyPlacement& placement, bool merge)
{
    ZoneRange range{placement.keyLow, placement.keyHigh, placement.velocityLow, placement.velocityHigh};
    const int32_t used = importGrooveFromPath(path, &patch, sampler, range, merge, nullptr);
    // The slices' first key is where the next file is placed from.
    if (used > 0) {
        placement.keyLow = range.keyLow;
        placement.keyHigh = range.keyHigh;
    }
    return used;
}

int32_t sampleList(const VstPath& path, VstSamplerPatch& patch, VstSampler* sampler, bool merge)
{
    return importSampleList(nullptr, &path, &patch, sampler, merge, false);
}

const VstPatchImporters importers{&rexLoop, &groove, &sampleList};

bool installImporters()
{
    setVstPatchImporters(&importers);
    return true;
}

} // namespace

[[maybe_unused]] FInitializer patchImportersInitializer(&installImporters, "VstPatchImporters");
