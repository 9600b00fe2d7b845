#include "sampler/plugin/VstSampler.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/GuiLock.h"
#include "platform/IdlePath.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/VoiceGroups.h"
#include "sampler/engine/Voicer.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/kernels/ISamplerVoiceHost.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "sampler/plugin/VstProgramClipboard.h"

namespace {

constexpr int32_t kQmCA = vst::fourCC("qmCA");
constexpr int32_t kQmCa = vst::fourCC("qmCa");

// Texts go into the host's buffers at the sizes the interface gives them.
void putSamplerText(char* buffer, int capacity, std::string_view text)
{
    if (buffer)
        platform::copyUtf8Field(buffer, size_t(capacity), text);
}

} // namespace

// What the voices read of the plug-in. Programs reach the parts once the
// program tree carries zones; until then the parts play nothing.
class VstSampler::VoiceHost final : public ISamplerVoiceHost
{
public:

    int32_t getOutputChannelCount() override { return sampler.cEffect.numOutputs; }
    bool isMonoOutput(int32_t index) override
    {
        return index >= 0 && size_t(index) < sampler.outputPairFlags.size() && sampler.outputPairFlags[size_t(index)];
    }
    double getPartVolume(int32_t part) override { return valid(part) ? double(sampler.channelLevels[part].load(std::memory_order_relaxed)) : 0.0; }
    double getPartPan(int32_t part) override { return valid(part) ? double(sampler.channelPans[part].load(std::memory_order_relaxed)) : 0.5; }
    int32_t getPartOutput(int32_t part) override { return valid(part) ? sampler.channelOutputs[part].load(std::memory_order_relaxed) : -1; }
    PatchTreeNode* getPartProgram(int32_t part) override
    {
        return valid(part) ? sampler.getProgramPatch(sampler.channelPrograms[part]) : nullptr;
    }
    double getMasterVolume() override { return sampler.masterGain.load(std::memory_order_relaxed); }
    double getVelocitySensitivity() override { return sampler.volumeSensitivity.load(std::memory_order_relaxed); }
    double getMasterTune() override { return sampler.tuningOffset.load(std::memory_order_relaxed); }
    double getTempo() override
    {
        const vst::VstTimeInfo* info = sampler.timeInfo;
        if (!sampler.ownTempo.load(std::memory_order_relaxed) && info && (info->flags & vst::kVstTempoValid) &&
            info->tempo > 0.0)
            return info->tempo;
        return sampler.globalTempo.load(std::memory_order_relaxed);
    }
    double getSongPosition() override
    {
        const vst::VstTimeInfo* info = sampler.timeInfo;
        return info && (info->flags & vst::kVstPpqPosValid) ? info->ppqPos : 0.0;
    }
    // The rest runs on the audio thread at note start and block start: the
    // program rows and the alternate are read through their published pointers.
    double getProgramVolume(PatchTreeNode* program) override
    {
        return static_cast<VstSamplerPatch*>(program)->getGainNow();
    }
    VsEffectSlots* getInsertSlots(PatchTreeNode* program) override
    {
        return static_cast<VstSamplerPatch*>(program)->getInsertEffectsNow();
    }
    VsEffectSlots* getSendSlots(PatchTreeNode* program) override
    {
        return static_cast<VstSamplerPatch*>(program)->getSendEffectsNow();
    }
    VsEffectSlots* getGlobalSends() override { return sampler.liveGlobalSends.load(std::memory_order_acquire); }
    bool areEffectsActive() override { return sampler.areEffectsActive(); }
    bool areSendSlotsInUse() override { return sampler.areSendEffectsInUse(); }
    // Effects size their buffers for a new rate, which the audio thread must not do.
    void setEffectSampleRate(double rate) override
    {
        sampler.requestedEffectRate.store(rate, std::memory_order_release);
    }
    Alternate* getAlternate(PatchTreeNode* program) override
    {
        return static_cast<VstSamplerPatch*>(program)->getPlayingAlternate();
    }
    // GUI thread, when a part takes a program.
    void markKeySwitchKeys(PatchTreeNode* program, uint8_t* keys) override
    {
        static_cast<VstSamplerPatch*>(program)->markKeySwitchKeys(keys);
    }
    // Asked once per block by the voices' render.
    int32_t getProcessLevel() override { return sampler.getCurrentProcessLevel(); }
    // Audio thread, at every voice start.
    void noteChannelActive(int32_t part) override
    {
        sampler.channelActivity.fetch_or(1u << (uint32_t(part) & 31), std::memory_order_relaxed);
    }
    bool isFullQualityExport() override { return sampler.isFullQualityExport(); }
    IVsEditor* getEditor() override { return sampler.getEditorController(); }

    // Audio thread (note start). The groups belong to the program slot, so
    // voices of a program replaced while they sound still count against the
    // slot's limits until they end, and no group goes away under a voice.
    VoiceGroup* getVoiceGroup(PatchTreeNode* program, int32_t group) override
    {
        if (!program || group < 0 || group >= VstSamplerPatch::kVoiceGroups)
            return nullptr;
        for (int32_t p = 0; p < kNumPrograms; ++p) {
            VstSamplerPatch* patch = sampler.getProgramPatch(p);
            if (!patch || static_cast<PatchTreeNode*>(patch) != program)
                continue;
            VoiceGroup* target = groups[size_t(p * VstSamplerPatch::kVoiceGroups + group)].get();
            target->setLimit(std::max(1, patch->getVoiceLimitNow(group)));
            target->setMode(patch->getStealModeNow(group));
            return target;
        }
        return nullptr;
    }

    // Audio thread, before the block's notes (the host sends them ahead of
    // the block's render): what other threads posted, and after the stop
    // that resume posts, the groups emptied and the pool's nodes linked in
    // order again. Done later, the reset would drop the nodes of notes just
    // started, whose voices then play on outside their groups' limits.
    void applyPending()
    {
        // Taken before the posted commands, so the stop that resume posted
        // ahead of the request is among those applied here.
        const bool reset = groupResetPending.exchange(false, std::memory_order_acq_rel);
        nodes.splitKey = int16_t(stealKeySplit.load(std::memory_order_relaxed));
        nodes.splitCount = int16_t(stealKeyCount.load(std::memory_order_relaxed));
        voicer->applyPending();
        if (reset)
            resetGroups();
    }

    Voicer* voicer = nullptr;
    // Set by resume once the voices are told to stop; the next block resets the groups.
    std::atomic<bool> groupResetPending{false};
    // The voice-steal settings as the options set them (16-bit); the pool takes them before each block.
    std::atomic<int16_t> stealKeySplit{60};
    std::atomic<int16_t> stealKeyCount{3};

private:
    // Every voice has been freed, so every group is empty; a group that
    // holds a voice (one started after a stop that raced with the request)
    // keeps it, and the pool keeps its links.
    void resetGroups()
    {
        for (const auto& target : groups)
            if (target->getCount() > 0)
                return;
        for (auto& target : groups)
            target->clear();
        nodes.reset();
    }

    static bool valid(int32_t part) { return part >= 0 && part < kNumChannels; }
    VstSampler& sampler;
    VoiceNodePool nodes;
    std::unique_ptr<VoiceGroup> groups[size_t(kNumPrograms * VstSamplerPatch::kVoiceGroups)];

public:
    // Groups draw on one pool of nodes; a program sets its limits and stealing modes.
    explicit VoiceHost(VstSampler& owner) : sampler(owner)
    {
        for (auto& target : groups) {
            target = std::make_unique<VoiceGroup>(&nodes, 16);
            target->setMode(VoiceGroup::kQuietest);
        }
    }
};

VstSampler::VstSampler(vst::HostCallback host) : AudioEffectX(host, 1, kNumParameters)
{
    // Effect rows read from chunks and files find their effects by name.
    VsEffectRegistry::registerAll();
    for (auto& since : audioComingSince)
        since.store(-1, std::memory_order_relaxed);
    for (int32_t c = 0; c < kNumChannels; ++c) {
        channelLevels[c] = 1.0f;
        channelPans[c] = 0.5f;
        channelPrograms[c] = c;
        channelOutputs[c] = -1;
        reportedPrograms[c] = -1;
    }
    if (host) {
        isSynth(true);
        canProcessReplacing(true);
        programsAreChunks(false);
        setUniqueID(vst::fourCC("VsSr"));
    }
    setNumInputs(0);
    setNumOutputs(6 * surroundOutputs + 2 * stereoOutputs + monoOutputs);
}

VstSampler::~VstSampler()
{
    stopIdleTimer();
    releaseContents();
}

void VstSampler::setSampleRate(float rate)
{
    AudioEffectX::setSampleRate(rate);
    if (samplerVoices)
        samplerVoices->setSampleRateAndBlockSize(getSampleRate(), getBlockSize());
    setEffectsSampleRate(voicesRate());
}

void VstSampler::setBlockSize(int32_t size)
{
    AudioEffectX::setBlockSize(size);
    if (samplerVoices)
        samplerVoices->setSampleRateAndBlockSize(getSampleRate(), getBlockSize());
    setEffectsSampleRate(voicesRate());
}

TESSEL_IDLE_PATH intptr_t VstSampler::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    noteHostCall();
    if (opcode == vst::effProcessEvents)
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    // The plug-in's own idle timers never run beside a host call (the entry
    // takes the lock already; a call made in this process may come here).
    platform::GuiHold guard;
    switch (opcode) {
    case vst::effIdle:
    case vst::effEditIdle:
        // Idle work runs from the host's idle calls whether or not an editor is open.
        lastHostIdleMs.store(platform::monotonicMilliseconds(), std::memory_order_relaxed);
        processIdle();
        // The editor's first pass inside this call finds the idle work done
        // (the passes of a modal loop it may run do it again).
        idleWorkFresh = true;
        // The editor's idle as the base's dispatch gives it, without a look
        // through its two tables of cases every pass.
        if (opcode == vst::effEditIdle) {
            if (editor)
                editor->idle();
            // A refused load is told here, outside the host's call that refused it.
            if (!pendingLoadMessage.empty() && editor && editor->isOpen())
                showPendingLoadMessage();
        } else {
            AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        }
        idleWorkFresh = false;
        return opcode == vst::effIdle ? 1 : 0;
    case vst::effEditOpen:
    case vst::effEditClose: {
        ++editingHostCalls;
        const intptr_t answer = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
        const bool watches = editorIdlesItself && editor && editor->isOpen();
        if (editorWatches.exchange(watches) && !watches)
            idleTimerWake.ring(); // the timer watches again from now
        return answer;
    }
    default:
        ++editingHostCalls;
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }
}

void VstSampler::open()
{
    setOutputConfiguration();
    resetAll();
    firstOpen = false;
    startIdleTimer();
}

void VstSampler::close()
{
    stopIdleTimer();
    chunkStream.reset();
}

void VstSampler::startIdleTimer()
{
    if (idleTimer.joinable())
        return;
    idleTimerStop.store(false);
    idleTimer = std::thread([this] {
        // One pass after the open, whatever comes.
        uint32_t seen = hostCalls.load() - 1;
        bool hostIdles = false;
        for (;;) {
            // While the host idles us, straight to the next look: waiting for
            // its next call would cost a wake-up (and a ring in that call) more.
            if (!std::exchange(hostIdles, false)) {
                idleTimerAsleep.store(true, std::memory_order_seq_cst);
                if (hostCalls.load(std::memory_order_seq_cst) == seen && !idleTimerStop.load())
                    idleTimerWake.wait();
                idleTimerAsleep.store(false);
            }
            if (idleTimerStop.load(std::memory_order_acquire))
                break;
            // While the host sends idle calls, look again only when they
            // could have stopped for long enough.
            const int64_t sinceIdle = platform::monotonicMilliseconds() - lastHostIdleMs.load(std::memory_order_relaxed);
            const int64_t look = editorWatches.load(std::memory_order_relaxed) ? kEditorWatchesMs : kHostIdleGoneMs;
            idleTimerWake.wait(sinceIdle < kHostIdleGoneMs ? int32_t(std::max<int64_t>(kIdleTimerMs, look - sinceIdle))
                                                           : kIdleTimerMs);
            if (idleTimerStop.load(std::memory_order_acquire))
                break;
            // Calls from here on ask for another pass.
            seen = hostCalls.load(std::memory_order_seq_cst);
            if (platform::monotonicMilliseconds() - lastHostIdleMs.load(std::memory_order_relaxed) < kHostIdleGoneMs) {
                hostIdles = true; // the host sends idle calls
                continue;
            }
            if (!platform::tryLockGui()) {
                --seen; // a host call holds the lock: the pass comes again
                continue;
            }
            {
                platform::GuiStandIn standIn;
                if (standIn.active() && !idleTimerStop.load(std::memory_order_acquire))
                    processIdle();
            }
            platform::unlockGui();
        }
    });
}

void VstSampler::stopIdleTimer()
{
    idleTimerStop.store(true, std::memory_order_release);
    idleTimerWake.ring();
    if (idleTimer.joinable() && idleTimer.get_id() != std::this_thread::get_id()) {
        // A loop of its pass waits for the lock to end.
        platform::GuiRelease release;
        idleTimer.join();
    }
}

bool VstSampler::isValidOutputConfiguration(int32_t mono, int32_t stereo, int32_t surround)
{
    if (mono < 0 || stereo < 0 || surround < 0)
        return false;
    const int64_t channels = int64_t(mono) + 2 * int64_t(stereo) + 6 * int64_t(surround);
    return channels > 0 && channels <= kMaxOutputChannels;
}

std::string VstSampler::getSettingsGroupName()
{
    const char* path = static_cast<const char*>(getDirectory());
    std::string name = path ? path : "";
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name.empty() ? std::string("Tessel") : name;
}

bool VstSampler::canClose()
{
    IVsEditor* controller = getEditorController();
    return !controller || controller->getPluginFormat() != kVsFormatReWire;
}

bool VstSampler::setOutputConfiguration()
{
    setNumInputs(0);
    if (canClose()) {
        // The stored numbers come from the options page or from a bank's
        // question; numbers the voices cannot serve leave the running ones.
        VstSettingsGroup store(getSettingsGroupName().c_str());
        static constexpr const char* kKeys[] = {"numMonoOutputs", "numStereoOutputs", "num51Outputs"};
        int32_t* counts[] = {&monoOutputs, &stereoOutputs, &surroundOutputs};
        int32_t stored[3] = {monoOutputs, stereoOutputs, surroundOutputs};
        for (int32_t i = 0; i < 3; ++i)
            if (!store.findInt(kKeys[i], stored[i]))
                store.setInt(kKeys[i], *counts[i]);
        if (isValidOutputConfiguration(stored[0], stored[1], stored[2]))
            for (int32_t i = 0; i < 3; ++i)
                *counts[i] = stored[i];
    }
    char product[vst::kMaxProductStrLen + 1] = {};
    char vendor[vst::kMaxVendorStrLen + 1] = {};
    getHostProductString(product);
    getHostVendorString(vendor);
    product[vst::kMaxProductStrLen] = vendor[vst::kMaxVendorStrLen] = 0;
    const int32_t total = 6 * surroundOutputs + 2 * stereoOutputs + monoOutputs;
    const bool limited = (total > 16 && std::strcmp(product, "info.verovu.Logic") == 0) ||
                         std::strcmp(vendor, "Verovu") == 0 || std::strcmp(product, "Logic") == 0 ||
                         std::strcmp(vendor, "FXpansion") == 0;
    setNumOutputs(limited ? 16 : total);

    outputPairFlags.assign(size_t(total), 0);
    size_t channel = size_t(2 * stereoOutputs);
    for (int32_t m = 0; m < monoOutputs; ++m)
        outputPairFlags[channel++] = 1;
    for (int32_t s = 0; s < surroundOutputs; ++s, channel += 6) {
        outputPairFlags[channel + 1] = outputPairFlags[channel + 2] = outputPairFlags[channel + 3] = 1;
        outputPairFlags[channel + 5] = 1;
    }
    busFlags.assign(size_t(monoOutputs + stereoOutputs + surroundOutputs), 1);
    return true;
}

bool VstSampler::resetAll()
{
    resetPrograms();
    suspend();
    return true;
}

void VstSampler::resetPrograms()
{
    // The plug-in's own idle timer reads what this replaces.
    platform::GuiHold guard;
    masterGain = 1.0;
    tuningOffset = 0.0;
    volumeSensitivity = 0.0f;
    // The allocator made below starts with these; the bank stores what it plays.
    resamplingQuality = kDefaultResamplingQuality;
    rateFactor = 1.0f;
    smoothVolume = 0.05f;
    noteQueueRead.store(noteQueueWrite.load(std::memory_order_acquire), std::memory_order_release);
    pendingPedal.store(0, std::memory_order_relaxed);
    programsAreChunks(true);
    editChannel = 0;
    announcedChannel = -1;
    editZone = nullptr;
    audition.stop();

    // The pool walks the tree that takePrograms hands it.
    if (!samplesPool)
        samplesPool = VstSamplesPoolMock::create(nullptr);
    if (samplesPool) {
        samplesPool->setSampleRate(sampleRate);
        samplesPool->setBlockSize(blockSize);
        samplesPool->setAudioEpoch(&audioEpoch);
    }
    auto fresh = makeRoot();
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "Program %d", p + 1);
        fresh->addChild(name);
    }
    takePrograms(std::move(fresh));
    makeTemplateZone();
    voiceGroupsOfLastBank = 16;
    {
        auto sends = std::make_unique<VsEffectSlots>(4, 0);
        for (int32_t i = 0; i < 4; ++i)
            sends->setSendLevel(i, 0.0f);
        liveGlobalSends.store(sends.get(), std::memory_order_release);
        audioEpoch.synchronize();
        globalSends = std::move(sends);
    }
    resetChannelRecords();
    for (int32_t c = 0; c < kNumChannels; ++c) {
        channelLevels[c] = 1.0f;
        channelPans[c] = 0.5f;
        channelPrograms[c] = c;
        channelOutputs[c] = -1;
        reportedPrograms[c] = -1;
        channelNameReported[c] = false;
    }
    editPatch = getProgramPatch(0);
    // A receiving sampler is what a musician expects of a fresh instance:
    // without it assigned controllers would do nothing.
    optionFlags.store(1 | kReceiveMidiController, std::memory_order_relaxed);

    // The new allocator is built beside the running one and handed to the
    // audio thread with one pointer swap; the old one goes once no block uses it.
    auto host = std::make_unique<VoiceHost>(*this);
    auto made = makeVoices(host.get(), readMaxVoices());
    VstSettingsGroup general(kGeneralGroup);
    int32_t curve = 3;
    general.findInt("Midi Volume Curve", curve);
    made->setVolumeCurve(curve);
    int32_t ignoreProgramChange = 0;
    general.findInt("Ignore Midi Program Change", ignoreProgramChange);
    made->setIgnoreProgramChange(ignoreProgramChange != 0);
    made->setNoteOffVeloToNoteOn((optionFlags.load(std::memory_order_relaxed) & 0x20) != 0);
    if (ignoreProgramChange != 0)
        optionFlags.fetch_or(0x40, std::memory_order_relaxed);
    host->voicer = made.get();
    std::unique_ptr<Voicer> oldVoices = std::move(voices);
    std::unique_ptr<VoiceHost> oldHost = std::move(voiceHost);
    VstSamplerVoices* oldSamplerVoices = samplerVoices;
    samplerVoices = made.get();
    voices = std::move(made);
    voiceHost = std::move(host);
    liveVoices.store(voiceHost.get(), std::memory_order_release);
    if (oldVoices) {
        audioEpoch.synchronize();
        // Nothing renders the old allocator any more: its voices stop here
        // and leave the old groups, which nothing else reaches.
        oldVoices->killAllVoices();
        if (oldSamplerVoices)
            oldSamplerVoices->collectRetiredZones();
        oldVoices.reset();
    }
    oldHost.reset();
    applyAllChannels();
}

int32_t VstSampler::readMaxVoices()
{
    int32_t count = kDefaultVoiceCount;
    if (!VstSettingsGroup(kGeneralGroup).findInt("Max Voices", count) || count < 1 || count > kMaxVoiceCount)
        count = kDefaultVoiceCount;
    return count;
}

void VstSampler::releaseContents()
{
    clipboard.reset();
    chunkStream.reset();
    audition.stop();
    for (auto& program : programs)
        program.store(nullptr, std::memory_order_release);
    editPatch = nullptr;
    editZone = nullptr;
    liveVoices.store(nullptr, std::memory_order_release);
    audioEpoch.synchronize();
    if (voices) {
        VstSettingsGroup(kGeneralGroup).setInt("Max Voices", voices->getVoiceCount());
        voices->killAllVoices();
    }
    // The voices give back the zones they hold, and their key maps and groups
    // go, while zones and groups still exist; the zones go back to the pool
    // before the pool goes.
    samplerVoices = nullptr;
    voices.reset();
    voiceHost.reset();
    root.reset();
    dropTemplateZone();
    liveGlobalSends.store(nullptr, std::memory_order_release);
    globalSends.reset();
    // Zones that outlive the pool's owner give their files back at once.
    if (samplesPool)
        samplesPool->setAudioEpoch(nullptr);
    VstSamplesPoolMock::destroyPool(samplesPool);
}

void VstSampler::setSmoothVolume(float seconds)
{
    if (!std::isfinite(seconds))
        return;
    smoothVolume = std::clamp(seconds, 0.005f, 0.2f);
    if (samplerVoices)
        samplerVoices->postMaxFadeTime(smoothVolume);
}

bool VstSampler::setStealKeySplit(int32_t key)
{
    if (!voiceHost)
        return false;
    voiceHost->stealKeySplit.store(int16_t(key), std::memory_order_relaxed);
    return true;
}

bool VstSampler::setStealKeyCount(int32_t count)
{
    if (!voiceHost)
        return false;
    voiceHost->stealKeyCount.store(int16_t(count), std::memory_order_relaxed);
    return true;
}

bool VstSampler::getVoiceStealSettings(int32_t& keySplit, int32_t& keyCount) const
{
    if (!voiceHost)
        return false;
    keySplit = voiceHost->stealKeySplit.load(std::memory_order_relaxed);
    keyCount = voiceHost->stealKeyCount.load(std::memory_order_relaxed);
    return true;
}

VstSamplerVoices* VstSampler::liveSamplerVoices() const
{
    // makeVoices makes every allocator the live host carries.
    VoiceHost* live = liveVoices.load(std::memory_order_acquire);
    return live ? static_cast<VstSamplerVoices*>(live->voicer) : nullptr;
}

ISamplerVoiceHost* VstSampler::getVoiceHost() const
{
    return voiceHost.get();
}

VstSamplerPatch* VstSampler::getProgramPatch(int32_t program) const
{
    return program >= 0 && program < kNumPrograms ? programs[program].load(std::memory_order_acquire) : nullptr;
}

void VstSampler::suspend()
{
    // The audio thread frees the voices at its next block.
    if (voices) {
        voices->postKillAllVoices();
        voices->postAllNotesOff();
    }
    if (IVsEditor* controller = getEditorController())
        controller->onProgramChanged(kVsProcessingSuspended);
}

void VstSampler::resume()
{
    wantEvents(1);
    if (voices) {
        // The groups' nodes are reset once the voices are gone, in the same
        // block that frees them; without the stop posted the groups stay.
        if (voices->postKillAllVoices() && voiceHost)
            voiceHost->groupResetPending.store(true, std::memory_order_release);
        voices->postAllNotesOff();
    }
    noteQueueRead.store(noteQueueWrite.load(std::memory_order_acquire), std::memory_order_release);
    if (IVsEditor* controller = getEditorController())
        controller->onProgramChanged(kVsProcessingSuspended);
}

namespace {
// No NaN or infinity reaches the host, whatever a voice or an effect made:
// such a sample becomes silence. The look is one pass of integer compares.
void silenceNotFinite(float* samples, int32_t frames)
{
    uint32_t top = 0;
    for (int32_t i = 0; i < frames; ++i) {
        uint32_t bits;
        std::memcpy(&bits, samples + i, sizeof bits);
        bits &= 0x7fffffffu;
        top = bits > top ? bits : top;
    }
    if (top < 0x7f800000u)
        return;
    for (int32_t i = 0; i < frames; ++i)
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
}
} // namespace

void VstSampler::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    noteAudioThread();
    noteHostCall();
    if (outputs && frames > 0) {
        for (int32_t o = 0; o < cEffect.numOutputs; ++o)
            if (outputs[o])
                std::memset(outputs[o], 0, size_t(frames) * sizeof(float));
    }
    audioEpoch.enter();
    insideBlock.store(true, std::memory_order_relaxed);
    process(inputs, outputs, frames);
    if (outputs && frames > 0 && cEffect.numOutputs >= 2)
        audition.mix(outputs[0], outputs[1], frames);
    insideBlock.store(false, std::memory_order_relaxed);
    audioEpoch.leave();
    if (outputs && frames > 0) {
        for (int32_t o = 0; o < cEffect.numOutputs; ++o)
            if (outputs[o])
                silenceNotFinite(outputs[o], frames);
    }
}

void VstSampler::process(float** inputs, float** outputs, int32_t frames)
{
    const int savedRounding = std::fegetround();
    std::fesetround(FE_DOWNWARD);

    // The pending pedal and the note queue are taken over with atomics only.
    const uint32_t pedal = pendingPedal.exchange(0, std::memory_order_acq_rel);
    const uint32_t write = noteQueueWrite.load(std::memory_order_acquire);
    uint32_t read = noteQueueRead.load(std::memory_order_relaxed);
    VoiceHost* live = liveVoices.load(std::memory_order_acquire);
    Voicer* voicer = live ? live->voicer : nullptr;
    if (voicer) {
        voicer->enterBlock();
        // What other threads posted (suspend, resume) comes before this block's notes.
        live->applyPending();
        // A pedal for a channel out of range is refused here: the sampler's
        // voices would take it as channel 0.
        if ((pedal & 0x80000000u) && Voicer::validChannel(int32_t((pedal >> 8) & 0xFF))) {
            const int32_t channel = int32_t((pedal >> 8) & 0xFF);
            const int32_t value = (pedal & 0x10000u) ? 127 : 0;
            switch (pedal & 0xFF) {
            case 0: voicer->sustainPedal(channel, value, 0); break;
            case 1: voicer->sostenutoPedal(channel, value, 0); break;
            case 2: voicer->softPedal(channel, value, 0); break;
            default: break;
            }
        }
        for (; read != write; ++read) {
            const QueuedEvent& entry = noteQueue[read % kNoteQueueSize];
            switch (entry.kind) {
            case 0: voicer->noteOn(entry.channel, entry.number, entry.value, 0, -1); break;
            case 1:
                voicer->setReleaseVelocity(entry.value / 127.0);
                voicer->noteOff(entry.channel, entry.number, 0, false);
                break;
            case 2: voicer->controller(entry.channel, entry.number, entry.value, 0); break;
            case 3: voicer->pitchBend(entry.channel, entry.number, entry.value); break;
            default: break;
            }
        }
    }
    noteQueueRead.store(write, std::memory_order_release);
    if (voicer) {
        voicer->render(inputs, outputs, frames);
        voicer->leaveBlock();
    }

    std::fesetround(savedRounding);
}

int32_t VstSampler::processEvents(vst::VstEvents* events)
{
    noteAudioThread();
    timeInfo = getTimeInfo(vst::kVstTempoValid | vst::kVstPpqPosValid);
    // Inside the epoch too: the allocator may be replaced from another thread.
    audioEpoch.enter();
    insideBlock.store(true, std::memory_order_relaxed);
    VoiceHost* live = liveVoices.load(std::memory_order_acquire);
    if (events && live && live->voicer) {
        live->voicer->enterBlock();
        live->applyPending();
        live->voicer->processEvents(events);
        live->voicer->leaveBlock();
    }
    insideBlock.store(false, std::memory_order_relaxed);
    audioEpoch.leave();
    return 1;
}

void VstSampler::setRateFactor(float factor)
{
    rateFactor = factor;
    if (samplerVoices)
        samplerVoices->setRateFactor(factor);
}

void VstSampler::setResamplingQuality(int32_t code)
{
    // -1 would play sample-and-hold, and the voices ignore codes above 4
    // while the bank would still store them.
    code = std::clamp(code, 0, 4);
    resamplingQuality = code;
    if (samplerVoices)
        samplerVoices->postResamplingQuality(code);
}

namespace {
void setRowsRate(VstSamplerPatch& program, float rate, int32_t blockSize)
{
    if (VsEffectSlots* inserts = program.getInsertEffects(false))
        inserts->setSampleRate(rate, blockSize);
    if (VsEffectSlots* sends = program.getSendEffects(false))
        sends->setSampleRate(rate, blockSize);
}
} // namespace

void VstSampler::setEffectsSampleRate(double rate)
{
    const float effectRate = float(rate > 0.0 ? rate : sampleRate);
    for (int32_t p = 0; p < kNumPrograms; ++p)
        if (VstSamplerPatch* program = getProgramPatch(p))
            setRowsRate(*program, effectRate, blockSize);
    if (globalSends)
        globalSends->setSampleRate(effectRate, blockSize);
}

double VstSampler::voicesRate() const
{
    return sampleRate * (samplerVoices ? samplerVoices->getPendingRateFactor() : 1.0);
}

void VstSampler::applyEffectsRate(VstSamplerPatch& program)
{
    setRowsRate(program, float(voicesRate()), blockSize);
}

TESSEL_IDLE_PATH int32_t VstSampler::processIdle()
{
    // Host idle calls, editor calls and the plug-in's own timer may meet here.
    platform::GuiHold guard;
    applyPendingParameterChanges();
    if (samplerVoices)
        samplerVoices->idle();
    if (samplesPool)
        samplesPool->releaseRetiredFiles(false);
    if (const double rate = requestedEffectRate.exchange(-1.0, std::memory_order_acq_rel); rate >= 0.0)
        setEffectsSampleRate(rate);
    markArrivedPrograms();
    programChangesInHand.store(voices ? voices->takeProgramChangedMask() : 0, std::memory_order_relaxed);
    for (int32_t c = 0; programChangesInHand.load(std::memory_order_relaxed) && c < kNumChannels; ++c) {
        if (!(programChangesInHand.load(std::memory_order_relaxed) & (1u << c)))
            continue;
        programChangesInHand.fetch_and(~(1u << c), std::memory_order_relaxed);
        const int32_t program = voices->getChannelProgram(c);
        if (program != channelPrograms[c] && program >= 0 && program < kNumPrograms)
            setChannelProgram(c, program, false, true);
    }
    return 1;
}

int32_t VstSampler::queueNote(int32_t channel, int32_t key, int32_t velocity, bool on)
{
    const uint32_t write = noteQueueWrite.load(std::memory_order_relaxed);
    const uint32_t read = noteQueueRead.load(std::memory_order_acquire);
    if (write - read >= uint32_t(kNoteQueueSize))
        return -1;
    QueuedEvent& entry = noteQueue[write % kNoteQueueSize];
    entry.kind = on ? 0 : 1;
    entry.channel = int16_t(channel < 0 ? 0 : channel > 15 ? 15 : channel);
    entry.number = int16_t(key < 0 ? 0 : key > 127 ? 127 : key);
    entry.value = int16_t(velocity < 1 ? 1 : velocity > 127 ? 127 : velocity);
    noteQueueWrite.store(write + 1, std::memory_order_release);
    return int32_t(write - read);
}

int32_t VstSampler::queueEvent(int16_t kind, int32_t channel, int32_t number, int32_t value)
{
    const uint32_t write = noteQueueWrite.load(std::memory_order_relaxed);
    const uint32_t read = noteQueueRead.load(std::memory_order_acquire);
    const int32_t waiting = int32_t(write - read);
    if (waiting >= kNoteQueueSize)
        return waiting;
    QueuedEvent& entry = noteQueue[write % kNoteQueueSize];
    entry.kind = kind;
    entry.channel = int16_t(channel < 0 ? 0 : channel > 15 ? 15 : channel);
    entry.number = int16_t(number < 0 ? 0 : number > 127 ? 127 : number);
    entry.value = int16_t(value < 0 ? 0 : value > 127 ? 127 : value);
    noteQueueWrite.store(write + 1, std::memory_order_release);
    return waiting;
}

int32_t VstSampler::queueController(int32_t channel, int32_t number, int32_t value)
{
    return queueEvent(2, channel, number, value);
}

int32_t VstSampler::queuePitchBend(int32_t channel, int32_t lsb, int32_t msb)
{
    return queueEvent(3, channel, lsb, msb);
}

void VstSampler::queuePedal(int32_t kind, int32_t channel, bool on)
{
    const uint32_t word = 0x80000000u | (on ? 0x10000u : 0u) | (uint32_t(channel & 0xFF) << 8) | uint32_t(kind & 0xFF);
    pendingPedal.store(word, std::memory_order_release);
}

void VstSampler::setProgram(int32_t program)
{
    curProgram = program;
    changed = true;
}

void VstSampler::setProgramName(char* name)
{
    putSamplerText(programName, sizeof programName, std::string_view(name, strnlen(name, sizeof programName)));
    changed = true;
}

void VstSampler::getProgramName(char* name)
{
    putSamplerText(name, vst::kMaxProgNameLen, programName);
}

bool VstSampler::takeChangedFlag()
{
    const bool was = changed;
    changed = false;
    return was;
}

void VstSampler::setParameter(int32_t index, float value)
{
    noteHostCall();
    // A host's NaN or infinity would make every sample that follows one.
    if (index < 0 || !std::isfinite(value))
        return;
    switch (index) {
    case 0: masterGain = double(value) * 2.0; break;
    case 1:
        if (value > 0.4975f && value < 0.5025f)
            value = 0.5f;
        tuningOffset = (double(value) - 0.5) / 3.0;
        break;
    case 2: volumeSensitivity = value; break;
    default:
        if (index >= kFirstZoneParameter && index < kNumParameters)
            setZoneHostParameter(index, value);
        break;
    }
    tellEditorOfParameter(index, value);
}

float VstSampler::getParameter(int32_t index)
{
    switch (index) {
    case 0: return float(masterGain * 0.5);
    case 1: return float((tuningOffset + 1.0 / 6.0) * 3.0);
    case 2: return volumeSensitivity;
    default: return getZoneHostParameter(index);
    }
}

void VstSampler::setParameterAutomated(int32_t index, float value)
{
    callHost(vst::audioMasterAutomate, index, 0, nullptr, value);
}

void VstSampler::getParameterDisplay(int32_t index, char* text)
{
    // Shown from the value getParameter answers, so the two never disagree.
    const double value = getParameter(index);
    std::string shown;
    switch (index) {
    case 0: {
        const double gain = value * 2.0;
        shown = gain < 1.0000000116860974e-7 ? "-oo dB" : platform::formatDouble(20.0 * std::log10(gain), 'f', 1) + "dB";
        break;
    }
    case 1: shown = platform::formatInt(std::lround((value - 0.5) * 400.0)); break;
    case 2: shown = platform::formatInt(int64_t(value * 100.0 + 0.5)); break;
    default:
        if (index >= kFirstZoneParameter)
            return getZoneHostDisplay(index, text);
        shown = "?";
        break;
    }
    putSamplerText(text, vst::kMaxParamStrLen, shown);
}

bool VstSampler::getEffectName(char* name)
{
    putSamplerText(name, vst::kMaxEffectNameLen, "Tessel");
    return true;
}

bool VstSampler::getProductString(char* text)
{
    putSamplerText(text, vst::kMaxProductStrLen, "Tessel (64bit)");
    return true;
}

bool VstSampler::getVendorString(char* text)
{
    putSamplerText(text, vst::kMaxVendorStrLen, "Quillmark Audio");
    return true;
}

int32_t VstSampler::canDo(char* text)
{
    if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0)
        return 1;
    if (std::strcmp(text, "midiProgramNames") == 0)
        return programsExist() ? 1 : -1;
    return -1;
}

bool VstSampler::setBypass(bool on)
{
    bypass = on ? 1 : 0;
    return false;
}

int32_t VstSampler::getCurrentProcessLevel()
{
    const int32_t forced = forcedProcessLevel.load(std::memory_order_relaxed);
    return forced != 0 ? forced : AudioEffectX::getCurrentProcessLevel();
}

int32_t VstSampler::getMidiProgramName(int32_t channel, vst::MidiProgramName* name)
{
    if (!name || name->thisProgramIndex < 0 || name->thisProgramIndex > 127 || channel < 0 || channel > 15)
        return 0;
    const int32_t index = name->thisProgramIndex;
    if (const VstSamplerPatch* patch = getProgramPatch(index)) {
        putSamplerText(name->name, vst::kMaxMidiNameLen, patch->getName());
    } else {
        char text[16];
        std::snprintf(text, sizeof text, "Prog%d", channel);
        putSamplerText(name->name, vst::kMaxMidiNameLen, text);
    }
    name->midiProgram = int8_t(index);
    name->midiBankMsb = name->midiBankLsb = -1;
    name->reserved = 0;
    name->parentCategoryIndex = -1;
    name->flags = 0;
    return kNumPrograms;
}

int32_t VstSampler::getCurrentMidiProgram(int32_t channel, vst::MidiProgramName* name)
{
    if (channel < 0 || channel > 15 || !programsExist())
        return 0;
    const int32_t program = channelPrograms[channel];
    if (name) {
        name->thisProgramIndex = program;
        const VstSamplerPatch* patch = getProgramPatch(program);
        putSamplerText(name->name, vst::kMaxMidiNameLen, patch ? patch->getName() : std::string());
        name->midiProgram = int8_t(program);
        name->midiBankMsb = name->midiBankLsb = -1;
        name->reserved = 0;
        name->parentCategoryIndex = -1;
        name->flags = 0;
    }
    return program;
}

bool VstSampler::hasMidiProgramsChanged(int32_t channel)
{
    if (channel < 0 || channel > 15)
        return false;
    const int32_t program = channelPrograms[channel];
    if (program != reportedPrograms[channel]) {
        reportedPrograms[channel] = program;
        return true;
    }
    const VstSamplerPatch* patch = getProgramPatch(program);
    const std::string name = patch ? patch->getName() : std::string();
    if (!channelNameReported[channel] || channelNameCache[channel] != name) {
        channelNameCache[channel] = name;
        channelNameReported[channel] = true;
        return true;
    }
    return false;
}

intptr_t VstSampler::vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt)
{
    if (index == kQmCA && int32_t(value) == vst::fourCC("Whee") && editor)
        return editor->onWheel(opt) == 1 ? 1 : 0;
    IVsEditor* controller = getEditorController();
    if (index == kQmCA && controller) {
        switch (int32_t(value)) {
        case vst::fourCC("?Abo"):
        case vst::fourCC("?Hel"):
        case vst::fourCC("?ADB"): return 1;
        case vst::fourCC("SAbo"): return opt > 0 ? (controller->showVersionInfo(), 1) : 0;
        case vst::fourCC("SHel"): return opt > 0 ? (controller->openManual(), 1) : 0;
        case vst::fourCC("SADB"): return opt > 0 && saveAsDefaultBank() ? 1 : 0;
        default: return 0;
        }
    }
    if (index != kQmCa)
        return 0;
    switch (int32_t(value)) {
    case vst::fourCC("FUID"): return ptr ? (acceptFUID(ptr) ? 1 : 0) : 0;
    case vst::fourCC("DiOB"):
    case vst::fourCC("EnOB"): {
        if (busFlags.empty() || !std::isfinite(opt))
            return 0;
        const double bus = std::trunc(double(opt));
        if (bus >= 0 && bus < double(busFlags.size()))
            busFlags[size_t(bus)] = int32_t(value) == vst::fourCC("EnOB") ? 1 : 0;
        return 0;
    }
    default: return 0;
    }
}
