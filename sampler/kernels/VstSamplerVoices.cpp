#include "sampler/kernels/VstSamplerVoices.h"

#include <algorithm>
#include <cstring>

#include "platform/vst/Vst2.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/PitchRatio.h"
#include "sampler/engine/PlayIf.h"
#include "sampler/engine/VstPatchNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/LfoWaveTables.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/kernels/VstSamplerVoice.h"

namespace {

VstSamplerVoice* samplerVoice(Voice* v)
{
    return static_cast<VstSamplerVoice*>(v);
}

} // namespace

VstSamplerVoices::VstSamplerVoices(ISamplerVoiceHost* hostObject, vst::AEffect* effect, VstSamplesPool* samplesPool,
                                   int32_t voiceCount, double sampleRate, int32_t size)
    : Voicer(nullptr, effect, 0), host(hostObject), pool(samplesPool)
{
    buildPitchRatioTables();
    buildLfoWaveTables();
    shared.sampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    shared.keptFrames = 2;
    shared.quality = 1;
    setStealMode(kStealQuietest);
    for (auto& row : keySwitchKeys)
        for (auto& key : row)
            key.store(0, std::memory_order_relaxed);
    std::memset(noteOnCount, 0, sizeof noteOnCount);
    std::memset(partControllers, 0, sizeof partControllers);
    for (int32_t i = 0; i < kParts; ++i) {
        parts[i] = std::make_unique<VstSamplerChannel>(i, i, pool, &getAudioEpoch());
        lastKey[i] = 36;
        keySwitch[i].store(0, std::memory_order_relaxed);
        firstPartOfProgram[i].store(i, std::memory_order_relaxed);
        enablePedals(i, true, true, true);
        channels[i].volume = 1.0;
    }
    retiredSize = std::max(voiceCount, 1) * 2;
    retired = std::make_unique<std::atomic<VstSample*>[]>(size_t(retiredSize));
    setSampleRateAndBlockSize(shared.sampleRate, size);
    allVoices.reserve(size_t(std::max(voiceCount, 0)));
    for (int32_t i = 0; i < voiceCount; ++i) {
        auto* voice = new VstSamplerVoice(host, this);
        allVoices.push_back(voice);
        addVoice(voice);
    }
    rebuildMidiChannelParts();
    setPolyphony(voiceCount / 2);
    setStacking(true);
    for (int32_t i = 0; i < kParts; ++i) {
        if (VstPatchNode* program = host ? host->getPartProgram(i) : nullptr)
            setPartProgram(i, program, true);
    }
}

VstSamplerVoices::~VstSamplerVoices()
{
    killAllVoices();
    collectRetiredZones();
    freeBuffers();
}

// ---- Buffers and rates ----

void VstSamplerVoices::freeBuffers()
{
    SampleMemory& memory = SampleMemory::instance();
    if (scratch)
        memory.freeSampleBuffer(scratch);
    if (busBlock)
        memory.freeSampleBuffer(busBlock);
    if (reducedBlock)
        memory.freeSampleBuffer(reducedBlock);
    scratch = busBlock = reducedBlock = nullptr;
    shared.buffers = VoiceBlockBuffers{};
    std::fill(std::begin(sendBuffers), std::end(sendBuffers), nullptr);
    std::fill(std::begin(partBuffers), std::end(partBuffers), nullptr);
    std::fill(std::begin(reducedOutputs), std::end(reducedOutputs), nullptr);
}

void VstSamplerVoices::setSampleRateAndBlockSize(double rate, int32_t size)
{
    if (rate > 0.0)
        shared.sampleRate = rate;
    if (size < 1)
        size = 1024;
    const bool hadBus = busBlock != nullptr;
    const bool hadReduced = reducedBlock != nullptr;
    freeBuffers();
    blockSize = size;
    SampleMemory& memory = SampleMemory::instance();
    scratch = memory.allocSampleBuffer(uint64_t(kScratchBlocks) * uint64_t(size));
    if (scratch) {
        std::memset(scratch, 0, sizeof(float) * size_t(kScratchBlocks) * size_t(size));
        auto block = [&](int32_t n) { return scratch + size_t(n) * size_t(size); };
        VoiceBlockBuffers& b = shared.buffers;
        b.modEnvelope = block(0);
        b.ampEnvelope = block(1);
        b.ones = block(2);
        b.zeros = block(3);
        b.stepEnvelope = block(4);
        b.noise = block(5);
        b.lfo1 = block(6);
        b.lfo2 = block(7);
        b.blockSize = size;
        std::fill(b.ones, b.ones + size, 1.0f);
        for (int32_t k = 0; k < 8; ++k)
            sendBuffers[k] = block(8 + k);
        for (int32_t k = 0; k < 32; ++k)
            partBuffers[k] = block(16 + k);
    }
    if (hadBus)
        updateBusBuffers(true);
    if (hadReduced)
        setRateFactor(requestedRateFactor);
    for (Voice* v = getActiveHead(); v; v = v->getNext()) {
        auto* voice = samplerVoice(v);
        voice->setSendBuffers(scratch ? sendBuffers : nullptr);
        voice->getAmpEnvelope().setSampleRate(shared.sampleRate);
        voice->getModEnvelope().setSampleRate(shared.sampleRate);
    }
    for (Voice* v = getFreeHead(); v; v = v->getNext())
        samplerVoice(v)->setSendBuffers(scratch ? sendBuffers : nullptr);
}

bool VstSamplerVoices::updateBusBuffers(bool needed)
{
    if (needed && !busBlock) {
        busBlock = SampleMemory::instance().allocSampleBuffer(uint64_t(128) * uint64_t(blockSize));
        if (busBlock)
            std::memset(busBlock, 0, sizeof(float) * 128 * size_t(blockSize));
    }
    return busBlock != nullptr;
}

float* VstSamplerVoices::getPartBuffer(int32_t part, int32_t side) const
{
    if (!validPart(part) || side < 0 || side > 1)
        return nullptr;
    return partBuffers[2 * part + side];
}

float* VstSamplerVoices::getBusBuffer(int32_t part, int32_t slot, int32_t side) const
{
    if (!busBlock || !validPart(part) || slot < 0 || slot > 3 || side < 0 || side > 1)
        return nullptr;
    return busBlock + size_t(8 * part + 2 * slot + side) * size_t(blockSize);
}

void VstSamplerVoices::setRateFactor(double factor)
{
    requestedRateFactor = factor;
    double f = factor;
    if (!(f >= 0.05))
        f = 0.05;
    if (f >= 0.95)
        f = 1.0;
    if (f < 1.0 && !reducedBlock) {
        const int32_t n = std::min(std::max(outputCount(), 1), kMaxOutputs);
        reducedBlock = SampleMemory::instance().allocSampleBuffer(uint64_t(n) * uint64_t(blockSize + 1));
        if (reducedBlock) {
            std::memset(reducedBlock, 0, sizeof(float) * size_t(n) * size_t(blockSize + 1));
            reducedCount = n;
            for (int32_t i = 0; i < n; ++i)
                reducedOutputs[i] = reducedBlock + size_t(i) * size_t(blockSize + 1);
        }
    }
    // Without the reduced buffers the voices keep the full rate.
    effectiveRateFactor.store(reducedBlock ? f : 1.0, std::memory_order_release);
}

void VstSamplerVoices::setResamplingQuality(int32_t code)
{
    if (code < -1 || code > 4)
        return;
    allNotesOff();
    shared.quality = code;
    shared.keptFrames = code == -1 ? 0 : code == 0 ? 1 : code == 1 ? 2 : 3;
}

int32_t VstSamplerVoices::outputOf(int32_t index, int32_t count)
{
    // An unset output (a negative marker) names no output: the first one.
    if (count <= 0 || index < 0)
        return 0;
    return index % count;
}

// ---- Parts ----

void VstSamplerVoices::rebuildMidiChannelParts()
{
    int16_t lists[16][17];
    int32_t counts[16] = {};
    for (auto& row : lists)
        std::fill(std::begin(row), std::end(row), int16_t(-1));
    for (int32_t p = 0; p < kParts; ++p) {
        const int32_t c = parts[p]->getMidiChannel() & 15;
        lists[c][counts[c]++] = int16_t(p);
    }
    for (int32_t c = 0; c < 16; ++c)
        for (int32_t i = 0; i < 17; ++i)
            midiChannelParts[c][i].store(lists[c][i], std::memory_order_relaxed);
}

void VstSamplerVoices::recomputeFirstParts()
{
    for (int32_t p = 0; p < kParts; ++p) {
        int32_t first = p;
        VstPatchNode* program = parts[p]->getPatch();
        for (int32_t q = 0; q < p && program; ++q) {
            if (parts[q]->getPatch() == program) {
                first = q;
                break;
            }
        }
        firstPartOfProgram[p].store(first, std::memory_order_relaxed);
    }
}

void VstSamplerVoices::updateKeySwitchKeys(int32_t part)
{
    uint8_t keys[128] = {};
    VstPatchNode* program = parts[part]->getPatch();
    if (program && host)
        host->markKeySwitchKeys(program, keys);
    int32_t lowest = 0;
    for (int32_t k = 127; k >= 0; --k) {
        keySwitchKeys[part][k].store(keys[k], std::memory_order_relaxed);
        if (keys[k])
            lowest = k;
    }
    keySwitch[part].store(lowest, std::memory_order_relaxed);
}

void VstSamplerVoices::setPartProgram(int32_t part, VstPatchNode* program, bool force)
{
    if (!validPart(part))
        return;
    if (force || parts[part]->getPatch() != program) {
        parts[part]->rebuild(program);
        updateKeySwitchKeys(part);
    }
    recomputeFirstParts();
}

VstPatchNode* VstSamplerVoices::getPartProgram(int32_t part) const
{
    return validPart(part) ? parts[part]->getPatch() : nullptr;
}

void VstSamplerVoices::programChanged(VstPatchNode* program)
{
    for (int32_t p = 0; p < kParts; ++p) {
        if (parts[p]->getPatch() == program) {
            parts[p]->rebuild(program);
            updateKeySwitchKeys(p);
        }
    }
    recomputeFirstParts();
}

void VstSamplerVoices::updatePitchOfZone(VstSample* zone)
{
    if (!zone)
        return;
    // Read here, on the thread that changed the zone.
    const ZonePitchSettings settings = ZonePitchSettings::of(*zone);
    std::lock_guard<std::mutex> guard(postLock);
    for (VstSamplerVoice* voice : allVoices)
        if (voice->getPlayingZone() == zone)
            voice->postPitch(zone, settings);
}

void VstSamplerVoices::updateFilterOfZone(VstSample* zone)
{
    if (!zone)
        return;
    const ZoneFilterSettings settings = ZoneFilterSettings::of(*zone);
    std::lock_guard<std::mutex> guard(postLock);
    for (VstSamplerVoice* voice : allVoices)
        if (voice->getPlayingZone() == zone)
            voice->postFilter(zone, settings);
}

void VstSamplerVoices::setChannelMidiChannel(int32_t part, int32_t channel)
{
    if (!validPart(part))
        return;
    postAllNotesOff();
    parts[part]->setMidiChannel(channel);
    rebuildMidiChannelParts();
}

void VstSamplerVoices::setChannelKeyRange(int32_t part, int32_t low, int32_t high)
{
    if (!validPart(part))
        return;
    postAllNotesOff();
    parts[part]->setKeyRange(low, high);
}

void VstSamplerVoices::setChannelVelocityRange(int32_t part, int32_t low, int32_t high)
{
    if (!validPart(part))
        return;
    postAllNotesOff();
    parts[part]->setVelocityRange(low, high);
}

void VstSamplerVoices::setChannelTranspose(int32_t part, int32_t semitones)
{
    if (!validPart(part))
        return;
    postAllNotesOff();
    parts[part]->setTranspose(semitones);
}

void VstSamplerVoices::resetPart(int32_t part)
{
    if (!validPart(part))
        return;
    postAllNotesOff();
    parts[part]->setKeyRange(0, 127);
    parts[part]->setTranspose(0);
    parts[part]->setMidiChannel(part);
    rebuildMidiChannelParts();
    postVelocityCurve(part, 0, nullptr);
}

void VstSamplerVoices::clearPartMap(int32_t part)
{
    if (validPart(part))
        parts[part]->clearCells();
}

// ---- Used zones ----

void VstSamplerVoices::recordUsedZone(int32_t part, VstSample* zone)
{
    if (recordingUsedZones.load(std::memory_order_acquire))
        parts[part]->addUsedZone(zone);
}

bool VstSamplerVoices::startRecordingUsedZones()
{
    if (recordingUsedZones.load(std::memory_order_acquire))
        clearUsedZones();
    recordingUsedZones.store(true, std::memory_order_release);
    return true;
}

int32_t VstSamplerVoices::stopRecordingUsedZones()
{
    recordingUsedZones.store(false, std::memory_order_release);
    int32_t total = 0;
    for (int32_t p = 0; p < kParts; ++p)
        total += parts[p]->countUsedZones();
    return total;
}

bool VstSamplerVoices::unloadUnusedZones()
{
    for (int32_t p = 0; p < kParts; ++p)
        parts[p]->unloadUnusedZones();
    return true;
}

void VstSamplerVoices::clearUsedZones()
{
    for (int32_t p = 0; p < kParts; ++p)
        parts[p]->clearUsedZones();
}

bool VstSamplerVoices::isSoloed(int32_t part) const
{
    if (!validPart(part) || parts[part]->isMuted())
        return false;
    for (int32_t p = 0; p < kParts; ++p) {
        if (p != part && parts[p]->isMuted())
            return true;
    }
    return false;
}

void VstSamplerVoices::setChannelSolo(int32_t part, bool exclusive)
{
    if (!validPart(part))
        return;
    postAllNotesOff();
    int32_t mutedOthers = 0;
    for (int32_t p = 0; p < kParts; ++p)
        mutedOthers += p != part && parts[p]->isMuted();
    VstSamplerChannel& self = *parts[part];
    if (mutedOthers == 0) {
        if (self.isMuted()) {
            self.setMuted(false);
        } else {
            for (int32_t p = 0; p < kParts; ++p)
                parts[p]->setMuted(p != part);
        }
    } else if (self.isMuted()) {
        self.setMuted(false);
        if (exclusive) {
            for (int32_t p = 0; p < kParts; ++p)
                parts[p]->setMuted(p != part);
        }
    } else if (mutedOthers == kParts - 1) {
        for (int32_t p = 0; p < kParts; ++p)
            parts[p]->setMuted(false);
    } else {
        self.setMuted(true);
    }
}

void VstSamplerVoices::reset()
{
    clearCounter();
    allNotesOff();
    if (scratch)
        std::memset(shared.buffers.lfo2 + blockSize, 0, sizeof(float) * 40 * size_t(blockSize));
    if (busBlock)
        std::memset(busBlock, 0, sizeof(float) * 128 * size_t(blockSize));
}

// ---- Events ----

void VstSamplerVoices::processMidiEvent(const vst::VstMidiEvent* event, int32_t statusType)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(event->midiData);
    const int32_t offset = event->deltaFrames;
    parseMidiByte(bytes[0], offset, event->noteLength);
    const int32_t midiChannel = bytes[0] & 15;
    for (int32_t i = 0; i < 16; ++i) {
        const int32_t part = midiChannelParts[midiChannel][i].load(std::memory_order_relaxed);
        if (part < 0)
            break;
        currentChannel = part;
        parseMidiByte(bytes[1], offset, event->noteLength);
        if (statusType != 0xC0 && statusType != 0xD0)
            parseMidiByte(bytes[2], offset, event->noteLength);
    }
}

VstSamplerVoice* VstSamplerVoices::sameKeyVoice(int32_t part, int32_t key) const
{
    for (Voice* v = getActiveTail(); v; v = v->getPrev()) {
        if (v->getChannel() == part && v->getKey() == key && v->getState() == Voice::kActive && !v->isReleased() &&
            !v->isNoteOffPending())
            return samplerVoice(v);
    }
    return nullptr;
}

void VstSamplerVoices::noteOn(int32_t part, int32_t key, int32_t velocity, int32_t frameOffset, int32_t noteLength)
{
    if (!validPart(part))
        part = 0;
    if (key < 0 || key > 127)
        return;
    VstSamplerChannel& channelPart = *parts[part];
    VstPatchNode* program = channelPart.getPatch();
    const bool isKeySwitch = keySwitchKeys[part][key].load(std::memory_order_relaxed) != 0;
    if (program && host) {
        if (Alternate* alternate = host->getAlternate(program)) {
            if (isKeySwitch && alternate->setCurrentStep(int16_t(key))) {
                keySwitch[part].store(1, std::memory_order_relaxed);
            } else {
                const int32_t ms = int32_t((double(sampleCounter) + frameOffset) / shared.sampleRate * 1000.0);
                if (!alternate->handleKey(key, ms))
                    keySwitch[part].store(alternate->nextStep(key), std::memory_order_relaxed);
            }
        } else if (key == resetKeySwitchKey) {
            keySwitch[part].store(-1, std::memory_order_relaxed);
        }
    }
    if (!isKeySwitch) {
        const bool accepted = channelPart.acceptKey(key) && channelPart.acceptVelocity(velocity);
        if (IVsEditor* shown = editor())
            shown->onKeyEvent(part, key, velocity, 1);
        if (!accepted)
            return;
    } else if (IVsEditor* shown = editor()) {
        shown->onKeyEvent(part, key, velocity, 1);
    }
    VstSamplerVoice* same = sameKeyVoice(part, key);
    const VstKeyMap* map = channelPart.getKeyMap();
    const KeyMapCell* cell = map ? map->getCell(key, velocity) : nullptr;
    bool first = true;
    if (cell && cell->zone) {
        PlayIfPartState partState;
        partState.controllers = partControllers[part];
        partState.noteVelocities = channels[part].velocities;
        partState.keySwitchValue = keySwitch[part].load(std::memory_order_relaxed);
        for (; cell; cell = cell->next) {
            if (!cell->zone)
                continue;
            recordUsedZone(part, cell->zone);
            bool releaseSame = false;
            if (!evaluatePlayIf(*cell->zone, partState, key, kPlayIfNoteOn, same != nullptr, releaseSame))
                continue;
            // Legato: the newest held voice of the part hands its envelope
            // states to the new one.
            // Whether a legato source was found is kept here, not in the zone's
            // state word, which the dispatcher thread reads while maps rebuild.
            VstSample* zone = cell->zone;
            legatoTaken = false;
            VstSamplerVoice* legatoSource = nullptr;
            if (zone->legato > 0) {
                for (Voice* v = getActiveHead(); v; v = v->getNext()) {
                    if (v->getChannel() == part && v->getState() == Voice::kActive && !v->isReleased() &&
                        !v->isNoteOffPending()) {
                        legatoSource = samplerVoice(v);
                        break;
                    }
                }
                if (legatoSource) {
                    legatoTaken = true;
                    filterEnvelopeCarry.copyState(legatoSource->getModEnvelope());
                    ampEnvelopeCarry.copyState(legatoSource->getAmpEnvelope());
                }
            }
            currentCell = cell;
            Voicer::noteOn(part, key, velocity, frameOffset, noteLength);
            Voice* started = getLastStarted();
            currentCell = nullptr;
            legatoTaken = false;
            if (legatoSource && started && started->getState() == Voice::kActive) {
                samplerVoice(started)->getModEnvelope().copyState(filterEnvelopeCarry);
                samplerVoice(started)->getAmpEnvelope().copyState(ampEnvelopeCarry);
            }
            if (first) {
                first = false;
                ++noteOnCount[part][key];
                if (releaseSame && same) {
                    if (same->release(0.0)) {
                        same->setReleased(true);
                        same->setSustained(false);
                    } else {
                        freeVoice(same);
                    }
                    same = samplerVoice(getLastStarted());
                }
            }
        }
    } else if (isKeySwitch) {
        keySwitch[part].store(key, std::memory_order_relaxed);
    }
    lastKey[part] = key;
    // The note is held whether or not a zone sounds for it.
    channels[part].velocities[key] = uint8_t(std::clamp(velocity, 0, 127));
    channels[part].held[key >> 5] |= 1u << (key & 31);
}

void VstSamplerVoices::noteOff(int32_t part, int32_t key, int32_t frameOffset, bool all)
{
    if (!validPart(part))
        part = 0;
    if (key < 0 || key > 127)
        return;
    VstSamplerChannel& channelPart = *parts[part];
    if (!keySwitchKeys[part][key].load(std::memory_order_relaxed)) {
        int32_t k = key;
        if (!channelPart.acceptKey(k) || !channelPart.acceptVelocity(channels[part].velocities[k]))
            return;
        key = k;
    }
    if (IVsEditor* shown = editor())
        shown->onNoteOff(part, key, 0, 0);
    const int32_t velocity = releaseVelocity > 0.0 && !noteOffVelocityToNoteOn.load(std::memory_order_relaxed)
                                 ? int32_t(releaseVelocity * 127.0)
                                 : channels[part].velocities[key];
    if (isSustainDown(part)) {
        Voicer::noteOff(part, key, frameOffset, true);
        return;
    }
    if (!all) {
        if (noteOnCount[part][key] > 0)
            --noteOnCount[part][key];
        const bool found = playReleaseZones(part, key, velocity, frameOffset);
        if (!found)
            Voicer::noteOff(part, key, frameOffset, noteOnCount[part][key] == 0);
    } else {
        Voicer::noteOff(part, key, frameOffset, true);
        if (noteOnCount[part][key] > 0)
            --noteOnCount[part][key];
    }
}

bool VstSamplerVoices::playReleaseZones(int32_t part, int32_t key, int32_t velocity, int32_t frameOffset)
{
    const VstKeyMap* map = parts[part]->getKeyMap();
    const KeyMapCell* cell = map ? map->getCell(key, velocity) : nullptr;
    if (!cell || !cell->zone)
        return false;
    PlayIfPartState partState;
    partState.controllers = partControllers[part];
    partState.noteVelocities = channels[part].velocities;
    partState.keySwitchValue = keySwitch[part].load(std::memory_order_relaxed);
    bool found = false;
    double levelSeen = 1.0, envelopeSeen = 1.0;
    int32_t framesSeen = 0;
    for (; cell; cell = cell->next) {
        bool releaseSame = false;
        if (!cell->zone || !evaluatePlayIf(*cell->zone, partState, key, kPlayIfNoteOff, false, releaseSame))
            continue;
        if (!found) {
            if (VstSamplerVoice* voice = sameKeyVoice(part, key)) {
                found = true;
                levelSeen = voice->level;
                framesSeen = voice->getFramesRendered();
                envelopeSeen = voice->getAmpEnvelope().getValue();
                Voicer::noteOff(part, key, frameOffset, true);
            }
        }
        recordUsedZone(part, cell->zone);
        currentCell = cell;
        Voicer::noteOn(part, key, velocity, frameOffset, -1);
        currentCell = nullptr;
        auto* started = samplerVoice(getLastStarted());
        if (started && started->getState() == Voice::kActive && started->getZone() == cell->zone) {
            VstSample* zone = cell->zone;
            const double a = zone->releaseAmount;
            float scale = 1.0f;
            switch (zone->releaseMode) {
            case 1:
                scale = found ? float(started->getAmpEnvelope().restart(framesSeen) * a) : 0.0f;
                break;
            case 2:
                scale = found ? float(envelopeSeen * a) : 0.0f;
                break;
            case 3: {
                const double v = getValueTableEntry(velocity);
                scale = float(v * v * a);
                break;
            }
            case 4:
                scale = found ? float(levelSeen * 3.0 * a) : 0.0f;
                break;
            case 5: {
                const int32_t L = int32_t(zone->keyOffDecay * 10.0 * shared.sampleRate);
                if (found && framesSeen < L) {
                    const double x = 1.0 - double(framesSeen) / L;
                    scale = float(x * x * a);
                } else {
                    scale = 0.0f;
                }
                break;
            }
            default:
                break;
            }
            started->getAmpEnvelope().start(0.0);
            started->renderState().levelScale = scale;
        }
        Voicer::noteOff(part, key, frameOffset, true);
    }
    return found;
}

void VstSamplerVoices::allNotesOff()
{
    Voicer::allNotesOff();
    std::memset(noteOnCount, 0, sizeof noteOnCount);
    if (IVsEditor* shown = editor())
        shown->onAllNotesOff();
}

void VstSamplerVoices::killAllVoices()
{
    Voicer::killAllVoices();
    allNotesOff();
}

void VstSamplerVoices::sustainPedal(int32_t part, int32_t value, int32_t frameOffset)
{
    if (!validPart(part))
        part = 0;
    if (IVsEditor* shown = editor())
        shown->onPedal(part, 0, value >= 64);
    ChannelState& state = channels[part];
    state.sustainDown = value >= 64;
    if (!state.sustainEnabled || state.sustainDown)
        return;
    if (frameOffset < 0)
        frameOffset = 0;
    // Notes the pedal lets go end without their release zones: the keys were
    // let go long before, so a release sample now would sound out of time.
    for (;;) {
        Voice* v = activeTail;
        while (v && !(v->state == Voice::kActive && v->channel == part && v->sustained))
            v = v->prev;
        if (!v)
            break;
        v->setSustained(false);
        v->sostenutoHeld = false;
        v->releaseVelocity = releaseVelocity;
        if (frameOffset != 0) {
            v->noteOffPending = true;
            v->setReleaseOffset(frameOffset);
        } else {
            if (v->key < 128)
                noteOnCount[part][v->key] = 0;
            releaseOrFree(v);
        }
    }
}

IVsEditor* VstSamplerVoices::editor() const
{
    return host ? host->getEditor() : nullptr;
}

void VstSamplerVoices::sostenutoPedal(int32_t part, int32_t value, int32_t frameOffset)
{
    if (IVsEditor* shown = editor())
        shown->onPedal(validPart(part) ? part : 0, 1, value >= 64);
    Voicer::sostenutoPedal(part, value, frameOffset);
}

void VstSamplerVoices::softPedal(int32_t part, int32_t value, int32_t frameOffset)
{
    if (IVsEditor* shown = editor())
        shown->onPedal(validPart(part) ? part : 0, 2, value >= 64);
    Voicer::softPedal(part, value, frameOffset);
}

void VstSamplerVoices::pitchBend(int32_t part, int32_t lsb, int32_t msb)
{
    Voicer::pitchBend(part, lsb, msb);
    if (IVsEditor* shown = editor())
        shown->setTrackBallX(part, float(1.0 - double((msb & 127) << 7 | (lsb & 127)) / 16384.0));
}

void VstSamplerVoices::modWheel(int32_t part, int32_t value)
{
    Voicer::modWheel(part, value);
    if (IVsEditor* shown = editor())
        shown->setTrackBallY(part, float(getValueTableEntry(std::clamp(value, 0, 127))));
}

void VstSamplerVoices::controller(int32_t part, int32_t number, int32_t value, int32_t frameOffset)
{
    if (!validPart(part))
        part = 0;
    if (number >= 0 && number < 128)
        partControllers[part][number] = uint8_t(std::clamp(value, 0, 127));
    Voicer::controller(part, number, value, frameOffset);
}

void VstSamplerVoices::programChange(int32_t part, int32_t program)
{
    if (ignoreProgramChange.load(std::memory_order_relaxed))
        return;
    if (validPart(part) && getChannelProgram(part) == program)
        return;
    Voicer::programChange(part, program);
    programChangePending.store(true, std::memory_order_release);
}

void VstSamplerVoices::freeVoice(Voice* voice)
{
    Voicer::freeVoice(voice);
}

void VstSamplerVoices::releaseQuietestOfZone(VstSample* zone, int32_t part, int32_t key)
{
    VstSamplerVoice* quietest = nullptr;
    for (Voice* v = getActiveTail(); v; v = v->getPrev()) {
        auto* voice = samplerVoice(v);
        if (v->getState() != Voice::kActive || v->getChannel() != part || v->getKey() != key ||
            voice->getZone() != zone || v->isReleased() || v->isNoteOffPending())
            continue;
        if (!quietest || voice->level < quietest->level)
            quietest = voice;
    }
    if (!quietest)
        return;
    if (quietest->release(0.0)) {
        quietest->setReleased(true);
        quietest->setSustained(false);
    } else {
        freeVoice(quietest);
    }
}

void VstSamplerVoices::voiceStolen(VstSamplerVoice* voice)
{
    const int32_t part = voice->getChannel();
    if (validPart(part) && isSustainDown(part))
        --noteOnCount[part][voice->getKey()];
}

void VstSamplerVoices::retireZone(VstSample* zone)
{
    const uint32_t w = retiredWrite.load(std::memory_order_relaxed);
    if (w - retiredRead.load(std::memory_order_acquire) < uint32_t(retiredSize)) {
        retired[w % uint32_t(retiredSize)].store(zone, std::memory_order_relaxed);
        retiredWrite.store(w + 1, std::memory_order_release);
        return;
    }
    // The ring is full only when nobody collects; the zone is still held by
    // its program then, so dropping the reference here frees nothing.
    zone->removeReference();
}

void VstSamplerVoices::collectRetiredZones()
{
    uint32_t r = retiredRead.load(std::memory_order_relaxed);
    const uint32_t w = retiredWrite.load(std::memory_order_acquire);
    for (; r != w; ++r)
        retired[r % uint32_t(retiredSize)].load(std::memory_order_relaxed)->removeReference();
    retiredRead.store(r, std::memory_order_release);
}

// ---- Rendering ----

void VstSamplerVoices::applyPendingSettings()
{
    if (const int32_t quality = pendingQuality.exchange(kNoPendingQuality, std::memory_order_acq_rel);
        quality != kNoPendingQuality)
        setResamplingQuality(quality);
    if (const float fade = pendingFadeTime.exchange(-1.0f, std::memory_order_acq_rel); fade > 0.0f)
        shared.maxFadeTime = fade;
}

void VstSamplerVoices::processEvents(vst::VstEvents* events)
{
    // A quality change ends every note: taken before this block's events, it
    // never ends the notes they start (a chunk restored just before them).
    applyPendingSettings();
    Voicer::processEvents(events);
}

void VstSamplerVoices::render(float** inputs, float** outputs, int32_t frames)
{
    const int32_t n = std::min(outputCount(), kMaxOutputs);
    if (frames <= 0 || n <= 0)
        return;
    applyPendingSettings();
    // A block longer than the buffers is rendered in pieces that fit.
    if (frames > blockSize) {
        float* pieces[kMaxOutputs];
        float* inPieces[kMaxOutputs] = {};
        for (int32_t done = 0; done < frames; done += blockSize) {
            const int32_t m = std::min(blockSize, frames - done);
            for (int32_t i = 0; i < n; ++i)
                pieces[i] = outputs[i] + done;
            render(inputs ? inPieces : nullptr, pieces, m);
        }
        return;
    }
    if (!scratch) {
        // Without the scratch block the voices have nowhere to render their
        // modulators; they stay silent until the buffers can be had.
        return;
    }
    if (const double factor = effectiveRateFactor.load(std::memory_order_acquire); factor != shared.rateFactor) {
        shared.rateFactor = factor;
        if (shared.rateFactor < 1.0) {
            for (int32_t i = 0; i < reducedCount; ++i)
                reducedOutputs[i][0] = 0.0f;
        }
    }
    if (host && host->getProcessLevel() == vst::kVstProcessLevelOffline) {
        // Offline the host waits for us: the pages the voices asked for
        // arrive before they are read, so nothing is lost to a slow disk.
        if (pool)
            pool->waitForStreaming(1 + int32_t(1000.0 * frames / shared.sampleRate));
        if (host->isFullQualityExport()) {
            shared.rateFactor = 1.0;
            if (voicesRateFactor != 1.0) {
                host->setEffectSampleRate(shared.sampleRate);
                voicesRateFactor = 1.0;
            }
        }
    }
    shared.tempo = host ? host->getTempo() : 120.0;
    shared.masterVolume = host ? host->getMasterVolume() : 1.0;
    shared.masterTune = host ? host->getMasterTune() : 0.0;
    const bool effectsOn = host && host->areEffectsActive();
    const bool effectsForced = host && host->areEffectsForced();
    if (effectsOn || effectsForced)
        std::memset(sendBuffers[0], 0, sizeof(float) * 40 * size_t(blockSize));
    if (host && host->areSendSlotsInUse() && busBlock)
        std::memset(busBlock, 0, sizeof(float) * 128 * size_t(blockSize));
    if (shared.rateFactor != voicesRateFactor) {
        if (host)
            host->setEffectSampleRate(shared.rateFactor * shared.sampleRate);
        voicesRateFactor = shared.rateFactor;
        return;
    }
    std::fill(std::begin(outputTouched), std::end(outputTouched), false);
    const int32_t m = int32_t(shared.rateFactor * frames);
    const bool reduced = shared.rateFactor < 1.0 && reducedBlock && 4 < m && m < frames - 4 && reducedCount >= n;
    if (reduced) {
        float* targets[kMaxOutputs];
        for (int32_t i = 0; i < n; ++i) {
            std::memset(reducedOutputs[i] + 1, 0, sizeof(float) * size_t(m));
            targets[i] = reducedOutputs[i] + 1;
        }
        shared.rateCompensation = 1.0 / (double(m) / frames);
        for (Voice* v = getActiveHead(); v; v = v->getNext()) {
            if (v->getStartOffset() != 0)
                v->setStartOffset(int32_t(int64_t(v->getStartOffset()) * m / frames));
            if (v->getReleaseOffset() != 0)
                v->setReleaseOffset(int32_t(int64_t(v->getReleaseOffset()) * m / frames));
        }
        Voicer::render(inputs, targets, m);
        if (effectsOn || effectsForced)
            runEffects(targets, m, n);
        shared.rateCompensation = 1.0;
        for (int32_t i = 0; i < n; ++i) {
            if (!outputTouched[i])
                continue;
            const float* src = reducedOutputs[i];
            for (int32_t j = 0; j < frames; ++j) {
                const double x = double(j) * m / frames;
                const int32_t p = int32_t(x);
                const float f = float(x - p);
                const float a = src[p];
                const float b = src[std::min(p + 1, m)];
                outputs[i][j] += a + (b - a) * f;
            }
            reducedOutputs[i][0] = src[m];
        }
        return;
    }
    Voicer::render(inputs, outputs, frames);
    if (effectsOn || effectsForced)
        runEffects(outputs, frames, n);
}

void VstSamplerVoices::runEffects(float** outputs, int32_t frames, int32_t n)
{
    const double tempo = host->getTempo();
    const double position = host->getSongPosition();
    VstPatchNode* handled[kParts] = {};
    int32_t handledCount = 0;
    for (int32_t part = 0; part < kParts; ++part) {
        VstPatchNode* program = parts[part]->getPatch();
        if (!program || std::find(handled, handled + handledCount, program) != handled + handledCount)
            continue;
        handled[handledCount++] = program;
        const int32_t P = firstPartOfProgram[part].load(std::memory_order_relaxed);
        VsEffectSlots* inserts = host->getInsertSlots(program);
        VsEffectSlots* sends = host->getSendSlots(program);
        if (!inserts)
            continue;
        const bool active = inserts->hasActiveEffect();
        const bool sending = inserts->hasSendLevel();
        int32_t out = host->getPartOutput(part);
        if (out < 0)
            out = inserts->getSlotCount() > 0 ? inserts->getOutput(0) : VsEffectSlots::kNoOutput;
        const int32_t left = outputOf(out, n);
        const int32_t right = host->isMonoOutput(left) ? left : (left + 1) % n;
        float* outPair[2] = {outputs[left], outputs[right]};
        float* partPair[2];
        if (!active && !sending) {
            partPair[0] = outPair[0];
            partPair[1] = outPair[1];
        } else {
            partPair[0] = partBuffers[2 * P];
            partPair[1] = partBuffers[2 * P + 1];
        }
        if (sends && host->areSendSlotsInUse() && sends->getEffectCount() > 0 && updateBusBuffers(true)) {
            for (int32_t j = 0; j < 4; ++j) {
                float* bus[2] = {getBusBuffer(P, j, 0), getBusBuffer(P, j, 1)};
                sends->processSlot(j, bus, partPair, frames, tempo, position);
            }
        }
        if (active)
            inserts->processAll(partPair, nullptr, frames, tempo, position);
        if (sending) {
            for (int32_t k = 0; k < 4; ++k) {
                const float level = inserts->getSendLevel(k);
                for (int32_t i = 0; i < frames; ++i) {
                    sendBuffers[2 * k][i] += partPair[0][i] * level;
                    sendBuffers[2 * k + 1][i] += partPair[1][i] * level;
                }
            }
        }
        if (active || sending) {
            for (int32_t i = 0; i < frames; ++i) {
                outPair[0][i] += partPair[0][i];
                outPair[1][i] += partPair[1][i];
            }
        }
        markOutputUsed(left);
        markOutputUsed(right);
    }
    if (!host->areEffectsActive())
        return;
    if (VsEffectSlots* global = host->getGlobalSends()) {
        for (int32_t j = 0; j < 4 && j < global->getSlotCount(); ++j) {
            const int32_t left = outputOf(global->getOutput(j), n);
            const int32_t right = host->isMonoOutput(left) ? left : (left + 1) % n;
            float* sendPair[2] = {sendBuffers[2 * j], sendBuffers[2 * j + 1]};
            float* outPair[2] = {outputs[left], outputs[right]};
            global->processSlot(j, sendPair, outPair, frames, tempo, position);
            markOutputUsed(left);
            markOutputUsed(right);
        }
    }
}
