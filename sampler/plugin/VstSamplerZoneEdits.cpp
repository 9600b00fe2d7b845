// Edits that take zones or whole programs out of the tree the audio thread
// plays: the key maps are rebuilt without them and the audio thread is let
// finish its block before anything is freed. Voices that still play a zone
// hold a reference of their own and give it back later.

#include <algorithm>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

// The old flags are saved in the initializer list, before the body sets both to true.
VstSampler::LoadingMarks::LoadingMarks(VstSampler& owner)
    : sampler(owner), program(owner.loadingProgram), bank(owner.loadingBank)
{
    sampler.loadingProgram = sampler.loadingBank = true;
}

// Puts back the saved values instead of clearing them, so marks can be nested: the inner one
// leaves the flags true and the outermost one restores the state from before.
VstSampler::LoadingMarks::~LoadingMarks()
{
    sampler.loadingProgram = program;
    sampler.loadingBank = bank;
}

// Passes a changed zone parameter on to the voices. Only the filter and pitch parameters listed
// here need it; other numbers do nothing.
void VstSampler::zoneParameterWritten(VstSample* zone, int32_t j)
{
    // "Cutoff", "Resonance"; "Octave", "Tune Coarse", "Tune Fine", "No Transpose".
    constexpr int32_t kCutoff = 7, kResonance = 8, kOctave = 15, kTuneCoarse = 16, kTuneFine = 17, kNoTranspose = 22;
    if (!zone || !samplerVoices)
        return;
    if (j == kCutoff || j == kResonance)
        samplerVoices->updateFilterOfZone(zone);
    else if (j == kOctave || j == kTuneCoarse || j == kTuneFine || j == kNoTranspose)
        samplerVoices->updatePitchOfZone(zone);
}

// Made on the first call that finds both root and pool. Until then the result is null, and a later
// call tries again.
VstSamplerClipboard* VstSampler::getClipboard()
{
    if (!clipboard && root && samplesPool)
        clipboard = std::make_unique<VstSamplerClipboard>(this);
    return clipboard.get();
}

// The order matters: take the items out of the tree, drop pointers to them, update the voices,
// wait for the audio thread, then free.
void VstSampler::deleteSelection(VstSamplerPatch* patch, bool withFolders)
{
    if (!patch)
        return;
    std::vector<VstSample*> zones;
    std::vector<std::unique_ptr<VstSamplerPatch>> folders;
    patch->takeSelectedSamples(zones);
    if (withFolders)
        patch->takeSelectedChildren(folders);
    if (zones.empty() && folders.empty())
        return;

    // A zone can go by itself or inside a folder that goes, so both are searched.
    auto gone = [&](const VstSample* zone) {
        return std::find(zones.begin(), zones.end(), zone) != zones.end() ||
               std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return f->containsSample(zone); });
    };
    if (editZone && gone(editZone))
        setEditSample(nullptr);
    // Editing moves to the surviving patch if the edited one is a removed folder or lies within
    // one.
    for (const auto& folder : folders)
        if (editPatch && (editPatch == folder.get() || folder->containsPatch(editPatch, true)))
            editPatch = patch;
    zoneReferences.clear();
    relativeEditActive = false;

    auto* program = static_cast<VstSamplerPatch*>(patch->getProgram());
    if (samplerVoices && program)
        samplerVoices->programChanged(program);
    // Freeing before this returns could pull a zone from under a block that started with the old
    // key maps.
    audioEpoch.synchronize();
    for (VstSample* zone : zones) {
        if (zone->pool)
            zone->pool->deleteSample(zone);
        else
            zone->removeReference();
    }
    folders.clear();
    programChanged(patch, true);
}

// Returns the old program, or the given patch itself if it couldn't be installed, so the caller
// owns the result either way.
std::unique_ptr<VstSamplerPatch> VstSampler::swapProgram(int32_t number, std::unique_ptr<VstSamplerPatch> patch)
{
    VstSamplerPatch* target = getProgramPatch(number);
    if (!target || !patch || !root)
        return patch;
    // Number and rate are set before the patch is published, as the audio thread may use it from
    // then on.
    patch->programNumber = number;
    applyEffectsRate(*patch);
    VstSamplerPatch* installed = patch.get();
    std::unique_ptr<VstSamplerPatch> old = root->replaceChild(number, std::move(patch));
    // The release store makes the finished patch visible to a thread that loads the pointer with
    // acquire.
    programs[number].store(installed, std::memory_order_release);
    // target is still alive here because old owns it.
    if (editPatch && (editPatch == target || target->containsPatch(editPatch, true)))
        editPatch = installed;
    if (editZone && target->containsSample(editZone))
        editZone = nullptr;
    zoneReferences.clear();
    relativeEditActive = false;
    if (samplerVoices) {
        samplerVoices->setProgramSlot(number, installed);
        for (int32_t c = 0; c < kNumChannels; ++c)
            if (channelPrograms[c] == number)
                samplerVoices->setPartProgram(c, installed, true);
    }
    // After this wait the caller may destroy the returned program at once.
    audioEpoch.synchronize();
    changed = true;
    return old;
}
