#pragma once
// The importers a patch hands sliced loops, grooves and sample lists to.
// They live in the import layer above the program tree, which installs them
// at start-up; without them such files import nothing.

#include <cstdint>

#include "sampler/plugin/VstSamplerPatch.h"

struct VstPatchImporters
{
    // A REX loop (or an AIFF file with slices): one zone per slice from the
    // placement's key low (36 when it is -1, written back). With `merge` the
    // patch keeps its zones. Answers the zones made.
    int32_t (*importRexLoop)(const VstPath& path, VstSamplerPatch& patch, VstSampler* sampler,
                             VstSamplerPatch::KeyPlacement& placement, bool merge);
    // A Zero-X groove: one zone per slice from the placement's key low (or
    // the groove's own base key), written back. Answers the keys used.
    int32_t (*importGroove)(const VstPath& path, VstSamplerPatch& patch, VstSampler* sampler,
                            VstSamplerPatch::KeyPlacement& placement, bool merge);
    // A sample list ("vst samples"); with `merge` the patch keeps its zones.
    // Answers the zones made.
    int32_t (*importSampleList)(const VstPath& path, VstSamplerPatch& patch, VstSampler* sampler, bool merge);
};

// Not owned; null removes them.
void setVstPatchImporters(const VstPatchImporters* importers);
const VstPatchImporters* getVstPatchImporters();
