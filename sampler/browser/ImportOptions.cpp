/*
 * Chooses the patch an import goes into and words the tool-tip for a drop.
 */
#include "sampler/browser/ImportOptions.h"

#include "sampler/files/PitchTable.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

// Null when no target is set and there is no sampler or no edit patch, so callers have to test it.
VstSamplerPatch* ImportOptions::resolveTarget() const
{
    if (target)
        return target;
    VstSamplerPatch* program = sampler ? sampler->getEditPatch() : nullptr;
    if (program && !program->selected)
        if (VstSamplerPatch* child = program->getFirstSelectedChild())
            return child;
    return program;
}

const char* ImportOptions::getMappingName(int32_t mode)
{
    switch (mode) {
    case kMapChromatic:
        return "Map chromatic";
    case kMapWhiteKeys:
        return "Map on white keys";
    case kMapBlackKeys:
        return "Map on black keys";
    case kMapOverlapping:
        return "Map overlapping";
    case kMapVelocity:
        return "Map velocity";
    default:
        return "";
    }
}

// Chromatic mapping from key 36 with 2 keys per sample puts "Map chromatic, 2 keys per sample" on
// the second line; a mode without a name leaves the name empty.
void ImportOptions::getDescription(FString& text) const
{
    char note[16] = {};
    getNoteName(range.keyLow, note);
    text.printf("Key: %s (%d)\n%s", note, int(range.keyLow), getMappingName(mappingMode));
    if (keysPerSample >= 2) {
        FString clause;
        clause.printf(", %d keys per sample", int(keysPerSample));
        text.append(clause.text());
    }
}
