// What the editor works on (edit channel, patch and zone), what the 16
// channels play, zone edits reaching many zones at once, and the preview.
// Everything here runs on the GUI thread; the audio thread reads only the
// program table, the effect flags and the preview, all handed over atomically.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "platform/IdlePath.h"
#include "platform/System.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/XFadeEnvelope.h"
#include "sampler/files/VstPath.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Both tree walks below stop at this nesting depth, so a malformed or looping patch tree ends the
// recursion instead of exhausting the stack. The patch a walk starts from is depth 0, and a patch
// at depth 64 is still visited.
constexpr int32_t kMaxDepth = 64;

// Calls the editor directly, so its handler has finished when this returns. A null controller
// makes it a no-op, which spares the callers the test.
void notify(IVsEditor* controller, int32_t code)
{
    if (controller)
        controller->onProgramChanged(code);
}

// How a relative edit carries the move of the reference zone over to the other zones; applyToZones
// holds the arithmetic for each kind.
enum class EditKind
{
    Proportional,
    Additive,
    Multiplicative,
    TimeShift,
};

// Maps a parameter index to its relative edit rule. Proportional is the fallback, so a new
// parameter index gets that rule unless it is listed here.
EditKind editKindOf(int32_t j)
{
    if (j == 0)
        return EditKind::Multiplicative;
    if ((j >= 15 && j <= 17) || (j >= 212 && j <= 217))
        return EditKind::Additive;
    if (j == 138 || j == 139 || j == 154 || j == 155 || j == 240 || j == 242)
        return EditKind::TimeShift;
    return EditKind::Proportional;
}

// Point times in seconds and their normalised form.
double timeOf(double v)
{
    // Halving the value divides the time by ten: 1.0 gives 1 s, 0.5 gives 0.1 s and 0.25 gives
    // 0.01 s. Zero is split off because its logarithm is not finite.
    return v > 0.0 ? 0.1 * std::pow(10.0, std::log2(16.0 * v) - 3.0) : 0.0;
}

// Inverse of timeOf for positive input: 0.1 s gives 0.0625 * 2^(1-1+3) = 0.5, and 1 s gives 1.0.
// The two formulas have to change together, or a relative time edit would move points even with a
// zero shift.
double normalisedTime(double t)
{
    return t > 0.0 ? 0.0625 * std::pow(2.0, std::log10(10.0 * t) + 3.0) : 0.0;
}

// Every zone below a patch, folders first.
template <typename Visit>
void forEachZone(VstSamplerPatch* patch, Visit&& visit, int32_t depth = 0)
{
    // The null test here lets callers pass an empty program slot straight in.
    if (!patch || depth > kMaxDepth)
        return;
    for (int32_t c = 0; c < patch->getChildCount(); ++c)
        forEachZone(patch->getChild(c), visit, depth + 1);
    for (int32_t z = 0; z < patch->getSampleCount(); ++z)
        visit(patch->getSample(z));
}

} // namespace

// ---- Edit state ---------------------------------------------------------------

void VstSampler::setEditPatch(VstSamplerPatch* patch)
{
    // An unchanged patch returns before any notification, which also ends the chain when
    // syncEditState leads back here through setEditChannel.
    if (patch == editPatch)
        return;
    IVsEditor* controller = getEditorController();
    // The flag stays raised while several notifications go out. At the end it returns to the value
    // this call gave back, not simply to false, so the state found on entry is kept.
    const bool batch = controller ? controller->setBatchFlag(true) : false;
    editPatch = patch;
    editZone = patch ? patch->getFirstSelectedSample(false) : nullptr;
    notify(controller, kVsProgramChanged);
    syncEditState();
    // syncEditState announces a zone it picks itself. When it finds none, the editor still has to
    // hear that there is no edit zone now.
    if (!editZone)
        notify(controller, kVsEditZoneChanged);
    if (controller)
        controller->setBatchFlag(batch);
}

// Returns whether the edit zone changed; setting the current zone again tells the editor nothing.
bool VstSampler::setEditSample(VstSample* zone)
{
    if (zone == editZone)
        return false;
    editZone = zone;
    // Skipped for null, because syncEditState fills an empty edit zone with one of its own choice
    // and would undo the clearing.
    if (zone)
        syncEditState();
    notify(getEditorController(), kVsEditZoneChanged);
    return true;
}

bool VstSampler::setSampleSelected(VstSample* zone, bool selected, bool notifyEditor)
{
    if (!zone)
        return false;
    // The zone reports whether its state really changed, so selecting an already selected zone
    // does not notify the editor.
    const bool changedSelection = zone->setSelected(selected);
    if (changedSelection && notifyEditor)
        notify(getEditorController(), kVsSelectionChanged);
    return changedSelection;
}

void VstSampler::setEditChannel(int32_t channel)
{
    if (channel == editChannel || channel < 0 || channel >= kNumChannels)
        return;
    deselectAllPrograms();
    // Has to precede setEditPatch: syncEditState measures the edit patch against the program of
    // editChannel, and with the old channel still in place it would take the new patch for a
    // foreign one and start searching.
    editChannel = channel;
    setEditPatch(getProgramPatch(channelPrograms[channel]));
    // Sent unconditionally, since setEditPatch returns silently when both channels play the same
    // program and the edit patch stays the same.
    notify(getEditorController(), kVsEditChannelChanged);
}

// Makes sure the edit zone belongs to the program being edited. A zone elsewhere in the same
// program is kept, even if it lies outside the edit patch itself.
void VstSampler::chooseEditZone()
{
    if (!editPatch)
        return;
    if (editZone) {
        VstSamplerPatch* program = static_cast<VstSamplerPatch*>(editPatch->getProgram());
        VstSamplerPatch* owner = static_cast<VstSamplerPatch*>(editZone->owner);
        if (!owner || owner->getProgram() != program)
            setEditSample(editPatch->getFirstSample(false));
        return;
    }
    VstSample* first = editPatch->getFirstSample(true);
    if (first != editZone) {
        // Set before syncEditState, so that its own fallback for an empty edit zone does not run
        // and the change is announced once.
        editZone = first;
        syncEditState();
        notify(getEditorController(), kVsEditZoneChanged);
    }
}

// Restores the rule that the edit patch lies in the program of the edit channel. It tries three
// ways in turn: move to a channel that plays the patch's program, put that program on the edit
// channel, or give the patch up for the channel's program. Then it fills an empty edit zone.
void VstSampler::syncEditState()
{
    if (!root)
        return;
    if (!editPatch)
        editPatch = getProgramPatch(channelPrograms[editChannel]);
    VstSamplerPatch* channelProgram = getProgramPatch(channelPrograms[editChannel]);
    // True only when the edit patch is neither the channel's program nor anywhere inside it. An
    // empty program slot on the channel counts as not containing it.
    if (editPatch && editPatch != channelProgram && !(channelProgram && channelProgram->containsPatch(editPatch, true))) {
        int32_t found = -1;
        for (int32_t c = 0; c < kNumChannels && found < 0; ++c) {
            VstSamplerPatch* program = getProgramPatch(channelPrograms[c]);
            if (program && (program == editPatch || program->containsPatch(editPatch, true)))
                found = c;
        }
        if (found >= 0) {
            // setEditChannel points the edit state at the whole program of the new channel, so the
            // folder and zone being edited are set aside and put back. The nested syncEditState
            // finds patch and program equal and does not search again.
            VstSamplerPatch* keep = editPatch;
            VstSample* keepZone = editZone;
            setEditChannel(found);
            editPatch = keep;
            editZone = keepZone;
        } else {
            // No channel plays the patch, so the whole program table is searched for the slot that
            // holds it.
            int32_t slot = -1;
            for (int32_t p = 0; p < kNumPrograms && slot < 0; ++p) {
                VstSamplerPatch* program = getProgramPatch(p);
                if (program && (program == editPatch || program->containsPatch(editPatch, true)))
                    slot = p;
            }
            if (slot >= 0) {
                // Same saving as above: setChannelProgram overwrites both the edit patch and the
                // edit zone.
                VstSamplerPatch* keep = editPatch;
                VstSample* keepZone = editZone;
                setChannelProgram(editChannel, slot, false, true);
                editPatch = keep;
                editZone = keepZone;
            } else {
                // The patch is in no program slot, for instance after it was taken out of the
                // tree, so editing falls back to what the channel plays.
                editPatch = channelProgram;
            }
        }
    }
    // A selected zone inside the edit patch is preferred; only without one does the search widen
    // to the first zone of the whole program.
    if (!editZone && editPatch) {
        VstSample* zone = editPatch->getFirstSelectedSample(true);
        if (!zone)
            if (VstSamplerPatch* program = static_cast<VstSamplerPatch*>(editPatch->getProgram()))
                zone = program->getFirstSample(true);
        editZone = zone;
        notify(getEditorController(), kVsEditZoneChanged);
    }
}

void VstSampler::setPatchName(VstSamplerPatch* patch, const char* name)
{
    if (patch && name) {
        patch->setName(name);
        changed = true;
    }
}

void VstSampler::renameProgram(int32_t number, const char* name)
{
    // An empty slot needs no test here, because setPatchName ignores a null patch.
    if (number >= 0 && number < kNumPrograms)
        setPatchName(getProgramPatch(number), name);
}

void VstSampler::setSampleName(VstSample* zone, const char* name)
{
    if (zone && name)
        zone->setName(name);
}

// To be called after a program's content changed. It repairs the edit zone, optionally reloads
// audio, then brings effects, voices and flags up to date. While a program or bank is loading it
// does nothing, so a half-built tree is not handed on.
void VstSampler::programChanged(VstSamplerPatch* patch, bool reloadSamples)
{
    if (!patch || loadingProgram || loadingBank)
        return;
    VstSamplerPatch* program = static_cast<VstSamplerPatch*>(patch->getProgram());
    if (editPatch && (editPatch == program || program->containsPatch(editPatch, true)) && editZone &&
        !program->containsSample(editZone)) {
        // Cleared first so that chooseEditZone takes its picking branch; otherwise it would read
        // the owner through a zone that has already left the program.
        editZone = nullptr;
        chooseEditZone();
    }
    if (reloadSamples)
        loadPlayedPrograms();
    applyEffectsRate(*program);
    if (samplerVoices)
        samplerVoices->programChanged(program);
    updateEffectFlags();
    changed = true;
}

void VstSampler::refreshEditor()
{
    if (IVsEditor* controller = getEditorController())
        controller->onChunkLoaded();
}

// ---- Channels -------------------------------------------------------------------

void VstSampler::setChannelProgram(int32_t channel, int32_t program, bool force, bool selectAll)
{
    if (channel < 0 || channel >= kNumChannels || program < 0 || program >= kNumPrograms)
        return;
    // Clears the old selection before the block below may select the new program's zones; done
    // later, it would wipe that selection out.
    if (channel == editChannel && program != channelPrograms[channel])
        deselectAllPrograms();
    const bool different = program != channelPrograms[channel];
    channelPrograms[channel] = program;
    if (different) {
        changed = true;
        updateDisplay();
    }
    if (samplerVoices)
        samplerVoices->setPartProgram(channel, getProgramPatch(program), force);
    if (channel == editChannel) {
        VstSamplerPatch* patch = getProgramPatch(program);
        // Assigned directly instead of through setEditPatch, whose notification would come before
        // the audio and announcedChannel are ready.
        editPatch = patch;
        if (patch && selectAll)
            forEachZone(patch, [](VstSample* zone) { zone->setSelected(true); });
        editZone = patch ? patch->getFirstSelectedSample(true) : nullptr;
        syncEditState();
    }
    // Needs the new entry in channelPrograms, because the programs to keep loaded are worked out
    // from that table.
    loadPlayedPrograms();
    if (samplesPool && samplesPool->anyMissingSamplesOfProgram(getProgramPatch(program)))
        samplesPool->missingSamplesNoticed = true;
    // Holds the channel only while the editor's handler runs, so the handler can tell which
    // channel the change concerns. Outside this call it is -1.
    announcedChannel = channel;
    notify(getEditorController(), kVsProgramChanged);
    announcedChannel = -1;
    updateEffectFlags();
}

// Hands over empty slots too, so a program that was removed does not linger in the voices.
void VstSampler::publishProgramSlots()
{
    if (samplerVoices)
        for (int32_t p = 0; p < kNumPrograms; ++p)
            samplerVoices->setProgramSlot(p, getProgramPatch(p));
}

void VstSampler::applyAllChannels()
{
    // Programs may have moved under every channel (an insert, a paste, an undo).
    publishProgramSlots();
    if (samplerVoices)
        for (int32_t c = 0; c < kNumChannels; ++c)
            samplerVoices->setPartProgram(c, getProgramPatch(channelPrograms[c]), true);
    // The parts were just forced above, so this call needs no force; it is there to rebuild the
    // edit state and load the audio. The selection is left as it is.
    setChannelProgram(editChannel, channelPrograms[editChannel], false, false);
    updateEffectFlags();
    IVsEditor* controller = getEditorController();
    notify(controller, kVsEditChannelChanged);
    notify(controller, kVsProgramChanged);
}

// Refreshes one table entry from the tree, where program n is child n of the root, and then
// restarts it on the channels that use that number.
void VstSampler::setProgramSlot(int32_t number, bool selectAll)
{
    if (number < 0 || number >= kNumPrograms || !root)
        return;
    // Release order publishes the patch's contents along with the pointer, for a reader that loads
    // it with acquire order.
    programs[number].store(root->getChild(number), std::memory_order_release);
    if (samplerVoices)
        samplerVoices->setProgramSlot(number, getProgramPatch(number));
    for (int32_t c = 0; c < kNumChannels; ++c)
        if (channelPrograms[c] == number)
            setChannelProgram(c, number, true, selectAll);
}

void VstSampler::deselectAllPrograms()
{
    for (int32_t p = 0; p < kNumPrograms; ++p)
        if (VstSamplerPatch* program = getProgramPatch(p)) {
            program->setSelected(false);
            program->deselectAll();
        }
}

void VstSampler::setChannelOutputRouting(int32_t channel, int32_t value)
{
    if (channel >= 0 && channel < kNumChannels)
        channelOutputs[channel] = value;
}

void VstSampler::setSendEffectsInUse(bool on)
{
    // Relaxed order is enough: the flag stands alone and no other data is published through it.
    sendEffectsInUse.store(on, std::memory_order_relaxed);
}

// Brings the loaded audio into line with what can sound now: programs neither playable nor marked
// alwaysPreload are unloaded first, then the others are loaded and timed until their audio has
// arrived.
void VstSampler::loadPlayedPrograms()
{
    if (loadingBank || !samplesPool)
        return;
    bool played[kNumPrograms] = {};
    markPlayablePrograms(played);
    // A program change on the audio thread reads these marks: notes of a
    // program whose audio is not in wait for it, never a voice on released audio.
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        VstSamplerPatch* program = getProgramPatch(p);
        if (program && !played[p] && !program->alwaysPreload) {
            // The mark is withdrawn before the samples are unloaded; in the other order a program
            // change could start notes on audio that is going away.
            if (samplerVoices)
                samplerVoices->setProgramAudioIn(p, false);
            audioComingSince[p].store(-1, std::memory_order_relaxed);
            program->unloadSamples();
        }
    }
    const int64_t now = platform::monotonicMilliseconds();
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        VstSamplerPatch* program = getProgramPatch(p);
        if (program && (played[p] || program->alwaysPreload)) {
            program->loadSamples();
            int64_t notComing = -1;
            // Starts the waiting clock only if it is not already running. A program waiting since
            // 5000 ms keeps that time when this runs again at 6000, so repeated calls cannot
            // postpone the timeout. A failed exchange writes the stored time into notComing, which
            // is why that variable is fresh for each program.
            if (samplerVoices && !samplerVoices->isProgramAudioIn(p))
                audioComingSince[p].compare_exchange_strong(notComing, now, std::memory_order_relaxed);
        }
    }
    // Checked at once, so a program whose pages are already cached becomes playable without
    // waiting for a later call.
    markArrivedPrograms();
    // The files the zones gave back go after one wait for the running block.
    samplesPool->releaseRetiredFiles(true);
}

// Looks at the programs with a running clock and opens those whose pinned pages are all cached. It
// neither loads nor waits, so it has to be called repeatedly until the clocks have stopped.
TESSEL_IDLE_PATH void VstSampler::markArrivedPrograms()
{
    if (!samplerVoices)
        return;
    // What the disk cache cannot hold never arrives: after a while the notes
    // play what there is rather than wait for ever.
    constexpr int64_t kLongestWaitMs = 2000;
    const int64_t now = platform::monotonicMilliseconds();
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        const int64_t since = audioComingSince[p].load(std::memory_order_relaxed);
        // Negative means that nothing is awaited for this program.
        if (since < 0)
            continue;
        VstSamplerPatch* program = getProgramPatch(p);
        bool arrived = true;
        // Once the time is up the zones are not examined and arrived stays true: with a start at
        // 5000 ms, a call at 7000 opens the program whatever is cached. An emptied slot likewise
        // just stops its clock.
        if (program && now - since < kLongestWaitMs)
            forEachZone(program, [&arrived](VstSample* zone) {
                SampleAudioFileNewDs* file = zone->getAudioFile();
                // The walk cannot be cut short, so once one file is found missing the remaining
                // zones skip the cache query. A zone without a file does not hold the program
                // back.
                if (arrived && file && !file->arePinnedPagesCached())
                    arrived = false;
            });
        if (arrived) {
            audioComingSince[p].store(-1, std::memory_order_relaxed);
            samplerVoices->setProgramAudioIn(p, true);
        }
    }
}

// Only sets entries and never clears them, so the caller passes a zeroed array of kNumPrograms
// elements.
void VstSampler::markPlayablePrograms(bool* played) const
{
    // What the channels play, and what MIDI program changes not yet applied
    // here have them play already: its audio goes only once no channel plays it.
    for (int32_t program : channelPrograms)
        if (program >= 0 && program < kNumPrograms)
            played[program] = true;
    // One bit per channel: a mask of 5 means that channels 0 and 2 have a change pending. Without
    // voices the mask is 0, which also keeps the loop below from using the null pointer.
    const uint32_t changing =
        voices ? programChangesInHand.load(std::memory_order_relaxed) | voices->peekProgramChangedMask() : 0;
    for (int32_t c = 0; c < kNumChannels; ++c)
        if (changing & (1u << c))
            if (const int32_t program = voices->getChannelProgram(c); program >= 0 && program < kNumPrograms)
                played[program] = true;
}

// Blocks the calling thread until the pinned pages of the playable and preloaded programs are
// cached, and returns false on timeout or stall. With nothing missing it returns true at once,
// even for a timeout of 0.
bool VstSampler::awaitPlayedSamples(int32_t timeoutMs)
{
    bool played[kNumPrograms] = {};
    markPlayablePrograms(played);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Pins the cache cannot hold never arrive: a wait that makes no progress ends early.
    constexpr auto kStall = std::chrono::milliseconds(1000);
    // Pinned pages stay in the cache: a file whose pages have arrived is not asked again.
    std::vector<SampleAudioFileNewDs*> pending;
    // Collects the files still missing. A file shared by several zones may be listed more than
    // once; its entries leave the list together, so the test for an empty list still holds.
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        VstSamplerPatch* program = getProgramPatch(p);
        if (!program || !(played[p] || program->alwaysPreload))
            continue;
        forEachZone(program, [&pending](VstSample* zone) {
            SampleAudioFileNewDs* file = zone->getAudioFile();
            if (file && !file->arePinnedPagesCached())
                pending.push_back(file);
        });
    }
    // Starting at the largest value makes the first pass count as progress, so the stall time runs
    // from there.
    int64_t fewestWaiting = INT64_MAX;
    auto lastProgress = Clock::now();
    for (bool first = true;; first = false) {
        // The list was filled a moment ago from files not yet cached, so asking again on the first
        // pass would be wasted work.
        if (!first)
            std::erase_if(pending, [](SampleAudioFileNewDs* file) { return file->arePinnedPagesCached(); });
        const int64_t waiting = int64_t(pending.size());
        if (waiting == 0)
            return true;
        const auto now = Clock::now();
        if (waiting < fewestWaiting) {
            fewestWaiting = waiting;
            lastProgress = now;
        }
        // Two limits: the caller's total time, and one second without the count reaching a new
        // low. Going from 40 files to 39 restarts the second limit but not the first.
        if (now >= deadline || now - lastProgress >= kStall)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Derives three flags for the audio thread from the programs on all channels. The totals are built
// in locals and stored at the end, so a reader never meets a flag that is briefly false while the
// scan is under way.
void VstSampler::updateEffectFlags()
{
    bool active = globalSends && globalSends->hasActiveEffect();
    bool sends = false, any = false;
    for (int32_t c = 0; c < kNumChannels; ++c) {
        VstSamplerPatch* program = getProgramPatch(channelPrograms[c]);
        if (!program)
            continue;
        VsEffectSlots* insert = program->getInsertEffects(false);
        VsEffectSlots* send = program->getSendEffects(false);
        // A program's send levels feed the send effects even with its own effects off.
        const bool insertActive = insert && (insert->hasActiveEffect() || insert->hasSendLevel());
        const bool sendActive = send && send->hasActiveEffect();
        // Zones on an effect bus are heard only through the block's effect pass.
        active = active || insertActive || program->hasZoneWithSends() || (sendActive && program->hasZoneOnEffectBus());
        sends = sends || sendActive;
        any = any || sendActive || insertActive || program->hasZoneOnEffectBus();
    }
    effectsActive.store(active, std::memory_order_relaxed);
    anyEffectInUse.store(any, std::memory_order_relaxed);
    setSendEffectsInUse(sends);
}

bool VstSampler::hasMissingSamples() const
{
    // The noticed flag is tested first, which spares the scan of the pool once a missing sample is
    // known.
    return samplesPool && (samplesPool->missingSamplesNoticed || samplesPool->anyMissingSamples(false));
}

// ---- Zone parameters --------------------------------------------------------------

void VstSampler::takeReferenceSnapshot(VstSamplerPatch* scope, VstSample* reference, int32_t j)
{
    zoneReferences.clear();
    envelopeEdit = j >= 138 && j <= 169;
    referenceValue = reference ? reference->getParameter(j) : 0.0;
    forEachZone(scope, [&](VstSample* zone) {
        // Each zone starts from its own envelope: the second one for the upper points.
        if (envelopeEdit)
            zone->setEditEnvelopeSource(j > 153);
        zoneReferences[zone] = zone->getParameter(j);
    });
    relativeEditActive = true;
}

// Emptying the map also drops its raw zone pointers, so none outlives the gesture.
void VstSampler::endZoneGesture()
{
    gestureBegun = false;
    relativeEditActive = false;
    envelopeEdit = false;
    zoneReferences.clear();
}

void VstSampler::setZoneParameter(int32_t j, float value)
{
    // Only the first value of a gesture takes the snapshot, since the flag is cleared right after.
    // The listed parameters take none.
    if (gestureBegun && relativeEditMode && !(j == 138 || j == 139 || j == 154 || j == 155 || (j >= 239 && j <= 242)))
        takeReferenceSnapshot(root.get(), editZone, j);
    gestureBegun = false;
    applyZoneParameter(editPatch, j, value);
}

// Edits all zones of one patch regardless of the selection, by switching the shared modes around
// the common path and restoring them.
void VstSampler::setPatchParameter(VstSamplerPatch* patch, int32_t j, float value, bool relative)
{
    if (!patch)
        return;
    const bool savedSelectedOnly = selectedOnlyMode;
    const bool savedActive = relativeEditActive;
    if (relative && gestureBegun && !(j == 138 || j == 139 || j == 154 || j == 155 || j == 240 || j == 242))
        takeReferenceSnapshot(patch, patch->getFirstSample(true), j);
    gestureBegun = false;
    selectedOnlyMode = false;
    relativeEditActive = relative && relativeEditActive;
    applyZoneParameter(patch, j, value);
    selectedOnlyMode = savedSelectedOnly;
    // A relative edit stays active so the next values of the same gesture reuse the snapshot; an
    // absolute one gives back the state it found.
    relativeEditActive = relative ? relativeEditActive : savedActive;
}

void VstSampler::setChannelParameter(int32_t channel, int32_t j, float value)
{
    if (channel < 0 || channel >= kNumChannels)
        return;
    const bool savedActive = relativeEditActive;
    // Channel edits are absolute, so a relative gesture in progress is suspended for this one
    // write.
    relativeEditActive = false;
    applyZoneParameter(getProgramPatch(channelPrograms[channel]), j, value);
    relativeEditActive = savedActive;
}

void VstSampler::applyZoneParameter(VstSamplerPatch* patch, int32_t j, float value)
{
    // Rejects NaN and infinities too, which the comparisons and clamps further down would not
    // reliably catch.
    if (!patch || j < 0 || j >= VstSampleParameters::kParameterCount || !std::isfinite(value))
        return;
    if (relativeEditActive && !envelopeEdit && float(referenceValue) == value)
        return;
    applyToZones(patch, j, value, 0);
    // A zone moved onto or off an effect bus: the block's effect pass follows.
    if (j == kZoneOutputParameter)
        updateEffectFlags();
    // Done once after all zones are written rather than per zone. When deferred, whoever set the
    // flag has to refresh the maps afterwards.
    if (samplerVoices && !keyMapRefreshDeferred.load(std::memory_order_relaxed))
        samplerVoices->refreshKeyMaps();
}

// Writes one parameter to the zones of a patch and its subfolders, folders first. In a relative
// edit each zone's result comes from its own starting value o, the reference's starting value r
// and the new value. The patch must not be null.
void VstSampler::applyToZones(VstSamplerPatch* patch, int32_t j, float value, int32_t depth)
{
    if (depth > kMaxDepth)
        return;
    for (int32_t c = 0; c < patch->getChildCount(); ++c)
        applyToZones(patch->getChild(c), j, value, depth + 1);
    const double r = referenceValue;
    const EditKind kind = editKindOf(j);
    // The shift of a point's time, from the reference point's time.
    double target = value, shift = 0.0;
    if (kind == EditKind::TimeShift) {
        if (target >= 1.0)
            target = 0.9999999;
        // The move is measured in seconds, not in normalised units: from 0.25 to 0.5 is 0.1 - 0.01
        // = 0.09 s, and each zone's point is shifted by that same time.
        shift = target <= 0.0 ? -timeOf(r) : timeOf(target) - timeOf(r);
        if (target <= 0.0)
            target = 0.00000001;
    }
    for (int32_t z = 0; z < patch->getSampleCount(); ++z) {
        VstSample* zone = patch->getSample(z);
        // The edit zone is always included, even when it is not selected itself.
        if (selectedOnlyMode && !zone->isSelected() && zone != editZone)
            continue;
        double result = value;
        // The ends 0 and 1 are absolute: dragging fully up brings zones that started at 0.2 and
        // 0.7 both to 1.0.
        if (relativeEditActive && value != 0.0f && value != 1.0f) {
            const auto found = zoneReferences.find(zone);
            // A zone missing from the snapshot is treated as if it had started at the reference,
            // so it simply takes the new value.
            const double o = found != zoneReferences.end() ? found->second : r;
            if (kind == EditKind::TimeShift) {
                // Only a running envelope edit moves points, and only zones it prepared.
                if (!envelopeEdit || found == zoneReferences.end())
                    continue;
                const double time = timeOf(o) + shift;
                // With the shift of 0.09 s, a point at 0.5 (0.1 s) goes to 0.19 s, which is about
                // 0.61 normalised. Results outside 0 to 1 s stop at the ends.
                result = time > 1.0 ? 1.0 : time < 0.0 ? 0.0 : normalisedTime(time);
            } else if (o != r) {
                switch (kind) {
                // Keeps the distance to the reference: r 0.5, value 0.6 and o 0.3 give 0.4.
                case EditKind::Additive: result = std::clamp(value + (o - r), 0.0, 1.0); break;
                case EditKind::Multiplicative: {
                    // Keeps the ratio: r 0.5, value 0.25 and o 0.8 give 0.4. A reference at zero
                    // has no ratio, so a large factor takes its place and sends all but tiny
                    // values to 1.
                    const double factor = r > 0.0 ? value / r : 10000.0;
                    result = o * factor;
                    if (result < 0.00000001)
                        result = 0.0;
                    else if (result > 1.0)
                        result = 1.0;
                    break;
                }
                case EditKind::TimeShift: break;
                case EditKind::Proportional: {
                    double u = value;
                    if (r < value)
                        u = (value - r) / (1.0 - r);
                    else if (r > value)
                        u = (value - r) / r;
                    // Moves each zone by the same share of the room it has left. From r 0.5 to
                    // 0.75 is half the way up, so o 0.2 becomes 0.6; from 0.5 to 0.25 is half the
                    // way down, so 0.2 becomes 0.1. The result cannot leave 0 to 1.
                    result = u > 0 ? o + (1.0 - o) * u : u < 0 ? o + o * u : value;
                    break;
                }
                }
            }
        } else if (kind == EditKind::TimeShift && relativeEditActive) {
            // At an end of the range a time takes the nudged target, just inside 0 or 1, instead
            // of the exact end.
            result = target;
        }
        zone->setParameter(j, float(result));
        zoneParameterWritten(zone, j);
    }
}

void VstSampler::setOneShotOnSelected(VstSamplerPatch* patch, bool on)
{
    forEachZone(patch, [&](VstSample* zone) {
        if (!selectedOnlyMode || zone->isSelected() || zone == editZone)
            zone->setOneShot(on);
    });
}

// The kind picks target and extent: 0 copies the whole filter envelope, 1 the whole amp envelope,
// 2 only the bends of the filter envelope and 3 only those of the amp envelope.
void VstSampler::copyEnvelopeToSelected(const MultiPointEnvelope* envelope, int32_t kind)
{
    if (!envelope || !editPatch || kind < 0 || kind > 3)
        return;
    forEachZone(editPatch, [&](VstSample* zone) {
        if (selectedOnlyMode && !zone->isSelected() && zone != editZone)
            return;
        MultiPointEnvelope* target = kind == 0 || kind == 2 ? zone->filterEnvelope : zone->ampEnvelope;
        // The source may be the envelope of one of these very zones, and copying it onto itself is
        // skipped.
        if (!target || target == envelope)
            return;
        if (kind < 2)
            target->copyFrom(*envelope);
        else
            target->copyBends(*envelope);
    });
}

void VstSampler::copyStepEnvelopeToSelected(const StepEnvelope* envelope)
{
    if (!envelope || !editPatch)
        return;
    forEachZone(editPatch, [&](VstSample* zone) {
        if ((!selectedOnlyMode || zone->isSelected() || zone == editZone) && zone->stepEnvelope &&
            zone->stepEnvelope != envelope)
            zone->stepEnvelope->copyFrom(*envelope);
    });
}

void VstSampler::copyModulationCurveToSelected(const XFadeEnvelope* curve, int32_t routing, bool table)
{
    if (!curve || !editPatch || routing < 0 || routing > 12)
        return;
    forEachZone(editPatch, [&](VstSample* zone) {
        if (selectedOnlyMode && !zone->isSelected() && zone != editZone)
            return;
        XFadeEnvelope* target = zone->getModulationCurve(routing, true);
        if (!target)
            return;
        // The zone that owns the source curve skips the copy but still takes the table setting
        // below.
        if (target != curve)
            target->assign(*curve);
        zone->setModulationCurveTable(routing, table);
    });
}

void VstSampler::beginModulationEdit()
{
    // Calls may nest, and only the outermost one opens the zones. The depth grows even without an
    // edit patch, so the matching end call still balances.
    if (modulationEditDepth++ > 0 || !editPatch)
        return;
    forEachZone(editPatch, [this](VstSample* zone) {
        zone->modEdits.begin();
        // Remembered so that the end call closes exactly the zones opened here, even if the edit
        // patch has changed in between.
        modulationEditZones.push_back(zone);
    });
}

void VstSampler::endModulationEdit()
{
    // Begin, begin, end, end runs the depth through 1, 2, 1, 0, and only the last end closes the
    // zones. An end without a begin is ignored.
    if (modulationEditDepth <= 0 || --modulationEditDepth > 0)
        return;
    for (VstSample* zone : modulationEditZones)
        zone->modEdits.end();
    modulationEditZones.clear();
}

double VstSampler::getTempo(double* ppq)
{
    // The host's tempo and position are used together or not at all: with the own tempo in force,
    // or without a positive host tempo, the position is reported as 0.
    if (!ownTempo && timeInfo && timeInfo->tempo > 0.0) {
        if (ppq)
            *ppq = timeInfo->ppqPos;
        return timeInfo->tempo;
    }
    if (ppq)
        *ppq = 0.0;
    return globalTempo;
}

// ---- Audition ------------------------------------------------------------------

bool VstSampler::startAudition(const float* frames, int32_t channels, int32_t loopStart, int32_t loopEnd, int32_t length,
                               float gain, bool loop)
{
    if (!frames || length <= 0 || channels <= 0 || channels > 64)
        return false;
    auto buffer = std::make_unique<AuditionBuffer>();
    // Widened before multiplying, so a long buffer with many channels does not overflow 32 bits.
    const size_t values = size_t(length) * size_t(channels);
    buffer->samples.resize(values);
    // The frames are copied with the gain applied, so the caller's memory is not needed after this
    // call.
    for (size_t i = 0; i < values; ++i)
        buffer->samples[i] = frames[i] * gain;
    buffer->channels = channels;
    buffer->length = length;
    // An empty loop range stands for the whole buffer.
    if (loopStart == loopEnd) {
        loopStart = 0;
        loopEnd = length;
    }
    buffer->loopStart = std::clamp(loopStart, 0, length);
    buffer->loopEnd = std::clamp(loopEnd, 0, length);
    buffer->loop = loop;
    audition.play(std::move(buffer));
    return true;
}

float* VstSampler::prepareAudition(int32_t length)
{
    return audition.prepare(length);
}

bool VstSampler::startPreparedAudition(int32_t channels, int32_t position, int32_t loopStart, int32_t loopEnd)
{
    return audition.startPrepared(channels, position, loopStart, loopEnd);
}

namespace {

// Interleaved frames read at `step` source frames per frame, linearly
// between neighbours; the last frame holds at the end.
std::vector<float> resampleFrames(const std::vector<float>& source, int32_t channels, int64_t frames, double step)
{
    // Rounded up so a partial last step still yields a frame: 5 frames at step 2 give 3, read at
    // 0, 2 and 4. The caller must pass at least one frame and a positive step.
    const auto count = int64_t(std::ceil(double(frames) / step));
    std::vector<float> out(size_t(count) * size_t(channels));
    for (int64_t i = 0; i < count; ++i) {
        // Computed from the index instead of being summed up, so rounding errors do not grow along
        // the buffer.
        const double at = double(i) * step;
        const auto whole = std::min<int64_t>(int64_t(at), frames - 1);
        // Past the last frame both neighbours are the same one: 3 frames at step 0.5 end at
        // position 2.5, which reads frame 2 twice and holds its value.
        const int64_t next = std::min<int64_t>(whole + 1, frames - 1);
        const auto fraction = float(at - double(whole));
        for (int32_t c = 0; c < channels; ++c) {
            const float a = source[size_t(whole) * size_t(channels) + size_t(c)];
            const float b = source[size_t(next) * size_t(channels) + size_t(c)];
            out[size_t(i) * size_t(channels) + size_t(c)] = a + (b - a) * fraction;
        }
    }
    return out;
}

} // namespace

bool VstSampler::auditionZone(VstSample* zone, float gain, bool loop)
{
    // Comes before the checks, so the previous preview falls silent even when this zone cannot be
    // played.
    audition.stop();
    if (!zone || !zone->path || !zone->path->getTextPointer())
        return false;
    zone->loadSample(false);
    AudioFile* file = new (std::nothrow) AudioFile(*zone->path, 1);
    if (!file)
        return false;
    auto buffer = std::make_unique<AuditionBuffer>();
    int32_t channels = 0;
    int64_t frames = 0;
    // The file's frames per frame of the host: the buffer plays one frame
    // per output frame, so it is read at the host's rate.
    double step = 1.0;
    if (file->open(1)) {
        channels = file->getChannelCount();
        const double fileRate = file->getSampleRate();
        if (fileRate > 0.0 && sampleRate > 0.0)
            step = fileRate / sampleRate;
        int64_t total = file->getFrameCount();
        // An end of 0 or one beyond the file means the whole file.
        if (zone->sampleEnd > 0.0 && zone->sampleEnd < double(total))
            total = int64_t(zone->sampleEnd);
        const int64_t start = std::clamp<int64_t>(int64_t(zone->sampleStart), 0, std::max<int64_t>(total, 0));
        // At most ten seconds of output, counted in file frames: a 48000 Hz file on a 44100 Hz
        // host gives 10 * 44100 * 48000 / 44100 = 480000. A start at or past the end leaves 0
        // frames, and the call fails below.
        frames = std::min<int64_t>(total - start, int64_t(10.0 * sampleRate * step));
        if (channels > 0 && frames > 0) {
            // Zero-filled first, so whatever a short read does not deliver plays as silence.
            buffer->samples.assign(size_t(frames) * size_t(channels), 0.0f);
            file->seekFrame(start);
            file->readFloat(int32_t(frames), buffer->samples.data());
        }
        file->close();
    }
    // Reached whether or not the file opened, so this function's reference is given up on both
    // paths.
    file->removeReference();
    if (channels <= 0 || frames <= 0)
        return false;
    if (step != 1.0)
        buffer->samples = resampleFrames(buffer->samples, channels, frames, step);
    for (float& sample : buffer->samples)
        sample *= gain;
    buffer->channels = channels;
    // Taken from the buffer itself, since resampling has changed the number of frames.
    buffer->length = int32_t(buffer->samples.size() / size_t(channels));
    buffer->loop = loop;
    const VstSampleLoop& first = zone->loops[0];
    // Loop points are stored in file frames and the buffer runs in host frames: at 48000 to 44100
    // Hz, file frame 48000 becomes 44100.
    int32_t loopStart = int32_t(std::lround(first.start / step)), loopEnd = int32_t(std::lround(first.end / step));
    // Only a loop with mode 1 and a non-empty range is used; otherwise the loop spans the whole
    // buffer.
    if (first.mode != 1 || first.start == first.end) {
        loopStart = 0;
        loopEnd = buffer->length;
    }
    buffer->loopStart = std::clamp(loopStart, 0, buffer->length);
    buffer->loopEnd = std::clamp(loopEnd, 0, buffer->length);
    audition.play(std::move(buffer));
    return true;
}

void VstSampler::resetChannelRecords()
{
    for (int32_t c = 0; c < kNumChannels; ++c) {
        // Defaults: solo off, full key and velocity ranges, MIDI channel equal to the channel's
        // own index, and curve type 0. Only the records change here; the voices are not told.
        const int16_t record[kChannelRecordSize] = {0, 0, 0, 127, 0, 127, int16_t(c), 0};
        std::copy(std::begin(record), std::end(record), channelRecords[c]);
    }
}

// ---- Channel settings of the global page --------------------------------------------------

namespace {

// Clamps before narrowing to 16 bits, so 300 becomes 127, whereas a value such as 70000 narrowed
// first would wrap around.
int16_t midiByte(int32_t value) { return int16_t(std::clamp(value, 0, 127)); }

} // namespace

void VstSampler::setChannelMidiChannel(int32_t c, int32_t midiChannel)
{
    if (c < 0 || c >= kNumChannels)
        return;
    // MIDI channels count from 0 here, so 15 is the highest. The record is written even without
    // voices.
    channelRecords[c][6] = int16_t(std::clamp(midiChannel, 0, 15));
    if (samplerVoices)
        samplerVoices->setChannelMidiChannel(c, channelRecords[c][6]);
}

// Key range at record entries 2 and 3, velocity range at 4 and 5.
void VstSampler::setChannelRange(int32_t c, int32_t at, int32_t low, int32_t high)
{
    if (c < 0 || c >= kNumChannels)
        return;
    // The parameter at must be 2 or 4, the first entry of a pair; it is not checked. Low and high
    // are clamped separately and not put in order.
    channelRecords[c][at] = midiByte(low);
    channelRecords[c][at + 1] = midiByte(high);
    if (!samplerVoices)
        return;
    if (at == 2)
        samplerVoices->setChannelKeyRange(c, channelRecords[c][2], channelRecords[c][3]);
    else
        samplerVoices->setChannelVelocityRange(c, channelRecords[c][4], channelRecords[c][5]);
}

void VstSampler::setChannelKeyRange(int32_t c, int32_t low, int32_t high) { setChannelRange(c, 2, low, high); }

void VstSampler::setChannelVelocityRange(int32_t c, int32_t low, int32_t high) { setChannelRange(c, 4, low, high); }

void VstSampler::setChannelTranspose(int32_t c, int32_t semitones)
{
    // The transpose has no place in the channel record: it lives in the voices' part, so without
    // voices the request is dropped and the getter reports 0.
    if (samplerVoices && c >= 0 && c < kNumChannels)
        samplerVoices->setChannelTranspose(c, std::clamp(semitones, -64, 64));
}

int32_t VstSampler::getChannelTranspose(int32_t c) const
{
    VstSamplerChannel* part = samplerVoices ? samplerVoices->getPart(c) : nullptr;
    return part ? part->getTranspose() : 0;
}

void VstSampler::setChannelVelocityCurve(int32_t c, int32_t type)
{
    if (c < 0 || c >= kNumChannels)
        return;
    // An unknown curve type falls back to 0 instead of being refused.
    channelRecords[c][7] = int16_t(type >= 0 && type <= 3 ? type : 0);
    // The curve table belongs to the audio thread: it takes the change at its next block.
    if (samplerVoices)
        samplerVoices->postVelocityCurve(c, channelRecords[c][7], nullptr);
}

void VstSampler::setChannelSolo(int32_t c, bool exclusive)
{
    if (!samplerVoices || c < 0 || c >= kNumChannels)
        return;
    samplerVoices->setChannelSolo(c, exclusive);
    // All channels are read back, because an exclusive solo can also change the others.
    for (int32_t k = 0; k < kNumChannels; ++k)
        channelRecords[k][1] = samplerVoices->isSoloed(k) ? 1 : 0;
}

// The record follows every solo change and is in place as soon as a bank is
// read, before the voices have taken it.
bool VstSampler::isChannelSoloed(int32_t c) const { return c >= 0 && c < kNumChannels && channelRecords[c][1] > 0; }

void VstSampler::setChannelLevel(int32_t c, float gain)
{
    // A NaN or infinite gain is ignored and the old level stays. Negative gains become 0, and
    // there is no upper limit.
    if (c >= 0 && c < kNumChannels && std::isfinite(gain))
        channelLevels[c].store(std::max(gain, 0.0f), std::memory_order_relaxed);
}

void VstSampler::setChannelPan(int32_t c, float pan)
{
    if (c >= 0 && c < kNumChannels && std::isfinite(pan))
        channelPans[c].store(std::clamp(pan, 0.0f, 1.0f), std::memory_order_relaxed);
}
