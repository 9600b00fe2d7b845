// The key-zone view's split gesture, run on the current program.

#include "sampler/editor/TesselEditor.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

void TesselEditor::splitZonesAt(int32_t key, int32_t velocity, int32_t mode, int32_t)
{
    VstSamplerPatch* program = currentProgram();
    // Modes other than 0 and 2 are ignored, before any undo step is taken.
    if (!program || !sampler || (mode != 0 && mode != 2))
        return;
    // Must come before the split: taken afterwards, the snapshot would hold the program already
    // split.
    if (VstSamplerClipboard* clipboard = sampler->getClipboard())
        clipboard->takeUndoSnapshot(program);
    program->splitSamples(key, velocity, mode, sampler);
    onProgramChanged(kVsProgramChanged);
}
