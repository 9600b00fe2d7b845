// Host parameters 128 to 3919 (16 blocks of 237 zone parameters, one block per
// channel), quick controls, MIDI key names and the MIDI controller path.
//
// The program tree belongs to the GUI thread. A host that sets zone
// parameters from its audio thread gives them at once to the zones of the key
// map its channel plays (those whose setter only stores), and hands the rest,
// with what the tree and the editor make of them, to the idle work through a
// lock-free queue; controllers arriving there go the same way. Its reads
// answer from the zones of that key map.

#include <bit>
#include <cmath>
#include <cstring>

#include "framework/core/FString.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/GuiLock.h"
#include "platform/IdlePath.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/Voicer.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/kernels/ISamplerVoiceHost.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr int32_t kBlock = VstSampler::kZoneParametersPerChannel;
// Zone parameters whose playing voices take the new value: "Cutoff",
// "Resonance", "Tune Fine".
constexpr int32_t kZoneCutoffParameter = 7;
constexpr int32_t kZoneResonanceParameter = 8;
constexpr int32_t kZoneTuneFineParameter = 17;
// Bit of a zone's mute word: the zone keeps its value under host automation.
constexpr int32_t kExcludeFromAutomation = 0x2;
// What the zone's text operations may write.
constexpr int kZoneTextSize = 128;
// What a quick control drives besides zone parameters: the program's insert
// effect parameters and the four controllers of the driven patch's first zone.
constexpr int32_t kFirstEffectTarget = 355;
constexpr int32_t kLastEffectTarget = 411;
constexpr int32_t kFirstControllerTarget = 413;
constexpr int32_t kLastControllerTarget = 416;

void putParamText(char* buffer, int capacity, std::string_view text)
{
    if (buffer)
        platform::copyUtf8Field(buffer, size_t(capacity), text);
}

struct HostIndex
{
    int32_t channel;
    int32_t parameter;
};

// Channel and zone parameter of a host index 128..3919; false outside.
bool splitHostIndex(int32_t index, HostIndex& split)
{
    if (index < VstSampler::kFirstZoneParameter || index >= VstSampler::kNumParameters)
        return false;
    split.channel = (index - VstSampler::kFirstZoneParameter) / kBlock;
    split.parameter = (index - VstSampler::kFirstZoneParameter) % kBlock;
    return split.channel < VstSampler::kNumChannels;
}

// Folders first (children in order, each before its own zones), then the patch's own zones.
template <typename Visit>
void forEachParamZone(VstSamplerPatch* patch, Visit&& visit)
{
    for (int32_t c = 0; c < patch->getChildCount(); ++c)
        if (VstSamplerPatch* child = patch->getChild(c))
            forEachParamZone(child, visit);
    for (int32_t z = 0; z < patch->getSampleCount(); ++z)
        if (VstSample* zone = patch->getSample(z))
            visit(zone);
}

// The zone whose value a block reads: the program's first own zone; when that
// is missing or answers below 0, the first zone of each folder in order.
VstSample* readingZone(VstSamplerPatch* program, int32_t j)
{
    VstSample* zone = program->getSampleCount() > 0 ? program->getSample(0) : nullptr;
    if (zone && zone->getParameter(j) >= 0.0f)
        return zone;
    VstSample* last = zone;
    for (int32_t c = 0; c < program->getChildCount(); ++c) {
        VstSamplerPatch* folder = program->getChild(c);
        VstSample* first = folder ? readingZone(folder, j) : nullptr;
        if (!first)
            continue;
        if (first->getParameter(j) >= 0.0f)
            return first;
        last = first;
    }
    return last;
}

// readingZone over a key map's reading zones, which list the same zones in the same order.
VstSample* readingZoneOf(const VstKeyMap& map, int32_t j)
{
    VstSample* last = nullptr;
    for (VstSample* zone : map.getReadingZones()) {
        if (zone->getParameter(j) >= 0.0f)
            return zone;
        last = zone;
    }
    return last;
}

// Controllers go on to the assignment table once the voices have taken them.
class ControllerVoicer : public VstSamplerVoices
{
public:
    ControllerVoicer(VstSampler* plugin, ISamplerVoiceHost* host, VstSamplesPool* pool, int32_t voiceCount)
        : VstSamplerVoices(host, plugin->getAeffect(), pool, voiceCount, plugin->getSampleRate(),
                           plugin->getBlockSize()),
          sampler(plugin)
    {
    }
    void controller(int32_t channel, int32_t number, int32_t value, int32_t frameOffset) override
    {
        VstSamplerVoices::controller(channel, number, value, frameOffset);
        sampler->applyMidiController(channel, number, value);
    }

private:
    VstSampler* sampler;
};

} // namespace

std::unique_ptr<VstSamplerVoices> VstSampler::makeVoices(ISamplerVoiceHost* host, int32_t voiceCount)
{
    return std::make_unique<ControllerVoicer>(this, host, samplesPool, voiceCount);
}

std::string VstSampler::controllerFilePath()
{
    const std::string folder = platform::settingsFolder("Tessel");
    return folder.empty() ? std::string() : folder + "/controllers.ini";
}

TESSEL_IDLE_PATH bool VstSampler::storeControllerAssignments()
{
    MidiControllerMap& map = MidiControllerMap::instance();
    if (!map.isDirty())
        return true;
    const std::string path = controllerFilePath();
    VsMidiControllerReceiver receiver(*this);
    if (!path.empty() && map.writeFile(path, receiver)) {
        controllerStoreFailed = false;
        return true;
    }
    if (!controllerStoreFailed) {
        controllerStoreFailed = true;
        FString message;
        message.printf("%s\n%s", translateText("The file could not be saved."), path.c_str());
        showQuestionAlert(message.text(), translateText("OK"), nullptr);
    }
    return false;
}

void VstSampler::makeTemplateZone()
{
    if (!templateZone && samplesPool)
        templateZone = samplesPool->newSample(nullptr);
}

void VstSampler::dropTemplateZone()
{
    if (templateZone && samplesPool)
        samplesPool->deleteSample(templateZone);
    templateZone = nullptr;
}

bool VstSampler::getZoneParameterName(int32_t j, std::string& name) const
{
    name.clear();
    if (!templateZone || j < 0 || j >= VstSampleParameters::kParameterCount)
        return false;
    char text[kZoneTextSize] = {};
    templateZone->getParameterName(j, text);
    name = text;
    return true;
}

bool VstSampler::getEditorParameterName(int32_t index, std::string& name)
{
    name.clear();
    if (index >= kFirstZoneParameter && index < kEditorParameterCount)
        return getZoneParameterName(index - kFirstZoneParameter, name);
    return false;
}

float VstSampler::getEditorParameter(int32_t index)
{
    if (index >= kFirstZoneParameter && index < kEditorParameterCount)
        return getZoneParameter(index - kFirstZoneParameter);
    return index >= 0 && index < kFirstZoneParameter ? getParameter(index) : 0.0f;
}

// ---- The edit zone and the edit bracket ----------------------------------

void VstSampler::setZoneParameter(int32_t j, float value, bool fromHost)
{
    if (j < 0 || j >= VstSampleParameters::kParameterCount || !editZone || !std::isfinite(value))
        return;
    if (!fromHost && !isRelativeEditActive() && j < kBlock)
        setParameterAutomated(kFirstZoneParameter + kBlock * editChannel + j, value);
    setZoneParameter(j, value);
}

float VstSampler::getZoneParameter(int32_t j) const
{
    return editZone && j >= 0 && j < VstSampleParameters::kParameterCount ? editZone->getParameter(j) : 0.0f;
}

int32_t VstSampler::getZoneHostIndex(int32_t j) const
{
    if (!editZone || j < 0 || j >= VstSampleParameters::kParameterCount)
        return -1;
    j = editZone->pointParameterOf(j);
    return j >= 0 && j < kBlock ? kFirstZoneParameter + kBlock * editChannel + j : -1;
}

void VstSampler::beginZoneParameterEdit(int32_t j)
{
    const int32_t index = getZoneHostIndex(j);
    if (index >= 0)
        beginEdit(index);
    else
        beginZoneGesture();
}

void VstSampler::endZoneParameterEdit(int32_t j)
{
    const int32_t index = getZoneHostIndex(j);
    if (index >= 0)
        endEdit(index);
    else
        endZoneGesture();
}

bool VstSampler::beginEdit(int32_t index)
{
    beginZoneGesture();
    return AudioEffectX::beginEdit(index);
}

bool VstSampler::endEdit(int32_t index)
{
    endZoneGesture();
    return AudioEffectX::endEdit(index);
}

void VstSampler::setEditGesture(bool on)
{
    if (on)
        beginEdit(0);
    else
        endEdit(0);
}

// ---- Reading and writing a block ------------------------------------------

// The audio thread's parameter calls between its blocks reach zones through
// the key map in force: bracketed like a block, in the sampler's epoch (the
// allocator and the zones) and in the allocator's (its key maps), so that no
// other thread frees any of them meanwhile. Inside a block its brackets serve.
class VstSampler::BetweenBlocks
{
public:
    explicit BetweenBlocks(VstSampler& s) : sampler(s), own(!s.insideBlock.load(std::memory_order_relaxed))
    {
        if (own)
            sampler.audioEpoch.enter();
        played = sampler.liveSamplerVoices();
        if (played)
            played->enterBlock();
    }
    ~BetweenBlocks()
    {
        if (played)
            played->leaveBlock();
        if (own)
            sampler.audioEpoch.leave();
    }
    BetweenBlocks(const BetweenBlocks&) = delete;
    BetweenBlocks& operator=(const BetweenBlocks&) = delete;

    // The key map channel `channel` plays; null without an allocator.
    const VstKeyMap* keyMap(int32_t channel) const { return played ? played->playedKeyMap(channel) : nullptr; }
    VstSamplerVoices* voices() const { return played; }

private:
    VstSampler& sampler;
    bool own;
    VstSamplerVoices* played = nullptr;
};

float VstSampler::getZoneHostParameter(int32_t index)
{
    HostIndex at;
    if (!splitHostIndex(index, at))
        return 0.0f;
    if (onAudioThread())
        return readOnAudioThread(index);
    // Any other host thread reads the tree as the GUI thread does, in turn with it.
    platform::GuiHold guard;
    if (VstSamplerPatch* program = getProgramPatch(channelPrograms[at.channel]))
        if (VstSample* zone = readingZone(program, at.parameter))
            return zone->getParameter(at.parameter);
    return 0.0f;
}

float VstSampler::readOnAudioThread(int32_t index)
{
    HostIndex at;
    if (!splitHostIndex(index, at))
        return 0.0f;
    BetweenBlocks bracket(*this);
    const VstKeyMap* map = bracket.keyMap(at.channel);
    VstSample* zone = map ? readingZoneOf(*map, at.parameter) : nullptr;
    return zone ? zone->getParameter(at.parameter) : 0.0f;
}

bool VstSampler::automateOnAudioThread(int32_t index, float value)
{
    HostIndex at;
    if (!splitHostIndex(index, at))
        return false;
    BetweenBlocks bracket(*this);
    const VstKeyMap* map = bracket.keyMap(at.channel);
    VstSamplerVoices* played = bracket.voices();
    if (!map || !VstSampleParameters::onlyStores(at.parameter))
        return false;
    // As on the GUI thread: a value set back as read changes nothing.
    VstSample* reading = readingZoneOf(*map, at.parameter);
    if (reading && std::fabs(value - reading->getParameter(at.parameter)) <= kHostTextSlack)
        return false;
    for (VstSample* zone : map->getZones()) {
        if (loadShared(zone->mute) & kExcludeFromAutomation)
            continue;
        zone->setParameter(at.parameter, value);
        if (at.parameter == kZoneCutoffParameter || at.parameter == kZoneResonanceParameter)
            played->updateFilterOfZoneNow(zone);
        else if (at.parameter == kZoneTuneFineParameter)
            played->updatePitchOfZoneNow(zone);
    }
    return true;
}

void VstSampler::setZoneHostParameter(int32_t index, float value)
{
    if (index < kFirstZoneParameter || index >= kNumParameters)
        return;
    hostZoneValues[index - kFirstZoneParameter].store(value, std::memory_order_relaxed);
    if (onAudioThread()) {
        // What the tree, the key maps and the editor make of it follows at idle.
        // A full queue drops that: the audio thread never waits.
        const bool written = automateOnAudioThread(index, value);
        automationChanges.push({index, written ? 1 : 0, value});
        return;
    }
    platform::GuiHold guard;
    applyZoneHostParameter(index, value);
}

void VstSampler::applyZoneHostParameter(int32_t index, float value, bool written)
{
    HostIndex at;
    if (!splitHostIndex(index, at))
        return;
    VstSamplerPatch* program = getProgramPatch(channelPrograms[at.channel]);
    if (!program)
        return;
    // A host restoring its project sets every value back as it read it (often
    // through 6-decimal text): the block answers its reading zone's value, and
    // writing that over every zone would give all zones the first one's keys.
    VstSample* reading = readingZone(program, at.parameter);
    if (!written && reading && std::fabs(value - reading->getParameter(at.parameter)) <= kHostTextSlack)
        return;
    forEachParamZone(program, [&](VstSample* zone) {
        if (!(zone->mute & kExcludeFromAutomation)) {
            zone->setParameter(at.parameter, value);
            zoneParameterWritten(zone, at.parameter);
        }
    });
    if (at.parameter == kZoneOutputParameter)
        updateEffectFlags();
    if (samplerVoices && !keyMapRefreshDeferred.load(std::memory_order_relaxed))
        samplerVoices->refreshKeyMaps();
}

void VstSampler::tellEditorOfParameter(int32_t index, float value)
{
    if (index < 0)
        return;
    if (!platform::holdsGui()) {
        // The audio thread, or any other host thread: nothing of the editor
        // is touched here, its lists may be rebuilt meanwhile.
        if (index < kNumParameters) {
            parametersForEditor[index / 32].fetch_or(1u << (index % 32), std::memory_order_relaxed);
            parametersForEditorMarked.store(true, std::memory_order_release);
        }
        return;
    }
    IVsEditor* controller = getEditorController();
    const int32_t shown = controller ? editorIndexOfParameter(index) : -1;
    if (shown >= 0)
        controller->onParameterChanged(shown, value);
}

int32_t VstSampler::editorIndexOfParameter(int32_t index)
{
    HostIndex at;
    if (!splitHostIndex(index, at))
        return index;
    // Channels that play the same program share its zones.
    if (at.channel != editChannel &&
        (editChannel < 0 || editChannel >= kNumChannels || channelPrograms[at.channel] != channelPrograms[editChannel]))
        return -1;
    return kFirstZoneParameter + at.parameter;
}

void VstSampler::getZoneHostDisplay(int32_t index, char* text)
{
    // Every block shows the edit zone: the editor reads its value texts here.
    HostIndex at;
    VstSample* zone = splitHostIndex(index, at) && !onAudioThread() ? editZone : nullptr;
    if (!zone) {
        putParamText(text, vst::kMaxParamStrLen, "?");
        return;
    }
    char shown[kZoneTextSize] = {};
    zone->getParameterDisplay(at.parameter, shown);
    putParamText(text, vst::kMaxParamStrLen, shown);
}

// ---- Channels, patches and quick controls ---------------------------------

void VstSampler::setQuickControl(int32_t channel, int32_t number, float value, bool fromHost)
{
    const int32_t k = number - MidiControllerMap::kQuickControlBase;
    if (k < 0 || k >= VsUserParamSet::kCount || channel < 0 || channel >= kNumChannels || !std::isfinite(value))
        return;
    VstSamplerPatch* program = getProgramPatch(channelPrograms[channel]);
    if (!program)
        return;
    const VsUserParamSet::Entry& entry = program->userParams.getEntry(k);
    const int32_t target = entry.target;
    if (target == -1)
        return;
    if (entry.curve)
        value = entry.curve->getValue(value);
    if (entry.isSwitch())
        value = value > 0.5f ? 1.0f : 0.0f;
    // An unbound entry drives the program itself.
    VstSamplerPatch* patch = entry.patch ? entry.patch : program;
    IVsEditor* controller = getEditorController();
    if (target >= 0 && target < VstSampleParameters::kParameterCount) {
        if (!fromHost && target < kBlock)
            setParameterAutomated(kFirstZoneParameter + kBlock * channel + target, value);
        setPatchParameter(patch, target, value, entry.isRelative());
        if (channel == editChannel && controller)
            controller->onParameterChanged(kFirstZoneParameter + target, value);
    } else if (target >= kFirstEffectTarget && target <= kLastEffectTarget) {
        program->setEffectParameter(target, value);
        if (controller)
            controller->setControlValue(target, value);
    } else if (target >= kFirstControllerTarget && target <= kLastControllerTarget) {
        VstSample* zone = patch->getFirstSample(true);
        if (!zone)
            return;
        // Controllers reach the voices only on the audio thread, at the next block.
        queueController(channel, loadShared(zone->controllerNumber[target - kFirstControllerTarget]), int32_t(value * 127.0f + 0.5f));
        if (channel == editChannel && controller)
            controller->setControlValue(target, value);
    }
}

bool VstSampler::getMidiKeyName(int32_t channel, vst::MidiKeyName* name)
{
    (void)channel;
    if (!name || !programsExist() || name->thisProgramIndex < 0 || name->thisProgramIndex > 127 ||
        name->thisKeyNumber < 0 || name->thisKeyNumber > 127)
        return false;
    VstSamplerPatch* program = getProgramPatch(name->thisProgramIndex);
    if (!program)
        return false;
    const int32_t key = name->thisKeyNumber;
    for (int32_t z = 0; z < program->getSampleCount(); ++z) {
        VstSample* zone = program->getSample(z);
        if (zone && key >= zone->keyLow && key <= zone->keyHigh) {
            putParamText(name->keyName, vst::kMaxMidiNameLen, std::string_view(zone->name, strnlen(zone->name, sizeof zone->name)));
            return true;
        }
    }
    return false;
}

// ---- MIDI controllers ------------------------------------------------------

void VstSampler::setReceiveMidiControllers(bool on)
{
    int32_t flags = optionFlags.load(std::memory_order_relaxed);
    while (!optionFlags.compare_exchange_weak(flags, on ? flags | kReceiveMidiController : flags & ~kReceiveMidiController))
        ;
}

void VstSampler::applyMidiController(int32_t channel, int32_t number, int32_t value)
{
    if (!receivesMidiControllers() || channel < 0 || channel >= kNumChannels || number < 0 || number > 127)
        return;
    const float scaled = float(value < 0 ? 0 : value > 127 ? 127 : value) / 127.0f;
    if (midiLearn.load(std::memory_order_relaxed)) {
        if (IVsEditor* controller = getEditorController())
            controller->onControllerLearned(channel, number, scaled);
        return;
    }
    MidiControllerMap& map = MidiControllerMap::instance();
    const int32_t target = map.beginApply(number);
    if (target < 0)
        return;
    controllerChanges.push({channel, target, scaled});
    map.endApply();
}

TESSEL_IDLE_PATH void VstSampler::applyPendingParameterChanges()
{
    // One pass takes at most what the queues held: an audio thread that
    // keeps automating never holds the idle work here, and the key maps are
    // rebuilt once for the whole pass.
    keyMapRefreshDeferred.store(true, std::memory_order_relaxed);
    // Taken before the queues: a parameter marked was queued before its mark.
    constexpr int32_t kWords = (kNumParameters + 31) / 32;
    uint32_t marked[kWords] = {};
    const bool anyMarked = parametersForEditorMarked.exchange(false, std::memory_order_acquire);
    if (anyMarked)
        for (int32_t w = 0; w < kWords; ++w)
            marked[w] = parametersForEditor[w].exchange(0, std::memory_order_acquire);
    ControllerChangeQueue::Change change;
    uint32_t applied = 0;
    for (uint32_t n = 0; n < ControllerChangeQueue::kSize && automationChanges.pop(change); ++n, ++applied)
        applyZoneHostParameter(change.channel,
                               hostZoneValues[change.channel - kFirstZoneParameter].load(std::memory_order_relaxed),
                               change.parameter != 0);
    VsMidiControllerReceiver receiver(*this);
    for (uint32_t n = 0; n < ControllerChangeQueue::kSize && controllerChanges.pop(change); ++n, ++applied) {
        receiver.setParameterValue(change.channel, change.parameter, change.value);
        if (change.channel == editChannel)
            if (IVsEditor* controller = getEditorController())
                controller->onParameterChanged(change.parameter + kFirstZoneParameter, change.value);
    }
    keyMapRefreshDeferred.store(false, std::memory_order_relaxed);
    if (samplerVoices && applied > 0)
        samplerVoices->refreshKeyMaps();
    IVsEditor* controller = anyMarked ? getEditorController() : nullptr;
    for (int32_t w = 0; controller && w < kWords; ++w)
        for (uint32_t bits = marked[w]; bits != 0; bits &= bits - 1) {
            const int32_t index = w * 32 + std::countr_zero(bits);
            const int32_t shown = editorIndexOfParameter(index);
            if (shown < 0)
                continue;
            controller->onParameterChanged(shown, getParameter(index));
        }
}
