// The sampler's MIDI: routing each channel to its parts, note-on and
// note-off with the parts' settings, the pedals, wheels and controllers.

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/vst/Vst2.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/PlayIf.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/kernels/VstSamplerVoice.h"
#include "sampler/kernels/VstSamplerVoices.h"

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
    const bool isKeySwitch = keySwitchKeys[part][key].load(std::memory_order_relaxed) != 0;
    applyKeySwitch(part, key, frameOffset, isKeySwitch);
    if (!acceptNoteOn(part, key, velocity, isKeySwitch))
        return;
    noteSounded = false;
    if (!startZones(part, key, velocity, frameOffset, noteLength) && isKeySwitch)
        keySwitch[part].store(key, std::memory_order_relaxed);
    holdKey(part, key, velocity);
    if (awaitedProgram[part] >= 0 && !noteSounded)
        awaitedKeys[part][key >> 5] |= 1u << (key & 31);
}

void VstSamplerVoices::startAwaitedNotes()
{
    for (int32_t part = 0; part < kParts; ++part) {
        const int32_t program = awaitedProgram[part];
        if (program < 0 || !slotAudioIn[program].load(std::memory_order_acquire))
            continue;
        awaitedProgram[part] = -1;
        for (int32_t word = 0; word < 4; ++word) {
            // Only the keys still held: a note let go meanwhile is over.
            uint32_t keys = std::exchange(awaitedKeys[part][word], 0u) & channels[part].held[word];
            for (; keys != 0; keys &= keys - 1) {
                const int32_t key = word * 32 + std::countr_zero(keys);
                if (!sameKeyVoice(part, key))
                    startZones(part, key, channels[part].velocities[key], 0, 0);
            }
        }
    }
}

void VstSamplerVoices::applyKeySwitch(int32_t part, int32_t key, int32_t frameOffset, bool isKeySwitch)
{
    PatchTreeNode* program = parts[part]->getPatch();
    if (!program || !host)
        return;
    if (Alternate* alternate = host->getAlternate(program)) {
        if (isKeySwitch && alternate->setCurrentStep(int16_t(key))) {
            keySwitch[part].store(1, std::memory_order_relaxed);
        } else {
            const int32_t ms = int32_t((double(sampleCounter) + frameOffset) / shared.sampleRate * 1000.0);
            if (!alternate->handleKey(key, ms))
                keySwitch[part].store(alternate->nextStep(key), std::memory_order_relaxed);
        }
    } else if (key == resetKeySwitchKey.load(std::memory_order_relaxed)) {
        keySwitch[part].store(-1, std::memory_order_relaxed);
    }
}

bool VstSamplerVoices::acceptNoteOn(int32_t part, int32_t& key, int32_t velocity, bool isKeySwitch)
{
    // Key-switch keys skip the range, mute and transpose of the part.
    VstSamplerChannel& channelPart = *parts[part];
    const bool accepted = isKeySwitch || (channelPart.acceptKey(key) && channelPart.acceptVelocity(velocity));
    // The editor shows the key even when the part drops it.
    if (IVsEditor* shown = editor())
        shown->onKeyEvent(part, key, velocity, 1);
    return accepted;
}

PlayIfPartState VstSamplerVoices::playIfStateOf(int32_t part) const
{
    PlayIfPartState state;
    state.controllers = partControllers[part];
    state.noteVelocities = channels[part].velocities;
    state.keySwitchValue = keySwitch[part].load(std::memory_order_relaxed);
    return state;
}

bool VstSamplerVoices::isStillSounding(const Voice* voice, int32_t part, int32_t key, const Voice* started)
{
    return voice != started && voice->getState() == Voice::kActive && voice->getChannel() == part &&
           voice->getKey() == key && !voice->isReleased() && !voice->isNoteOffPending();
}

VstSamplerVoice* VstSamplerVoices::findLegatoSource(int32_t part) const
{
    for (Voice* v = getActiveHead(); v; v = v->getNext()) {
        if (v->getChannel() == part && v->getState() == Voice::kActive && !v->isReleased() && !v->isNoteOffPending())
            return samplerVoice(v);
    }
    return nullptr;
}

bool VstSamplerVoices::startZones(int32_t part, int32_t key, int32_t velocity, int32_t frameOffset, int32_t noteLength)
{
    VstSamplerVoice* same = sameKeyVoice(part, key);
    const VstKeyMap* map = playedMap(part).getKeyMap();
    const KeyMapCell* cell = map ? map->getCell(key, velocity) : nullptr;
    if (!cell || !cell->zone)
        return false;
    const PlayIfPartState partState = playIfStateOf(part);
    bool first = true;
    for (; cell; cell = cell->next) {
        if (!cell->zone)
            continue;
        recordUsedZone(part, cell->zone);
        bool releaseSame = false;
        if (!evaluatePlayIf(*cell->zone, partState, key, kPlayIfNoteOn, same != nullptr, releaseSame))
            continue;
        // Legato: the newest held voice of the part hands its envelope
        // states to the new one. Whether a source was found is kept here,
        // not in the zone's state word, which the dispatcher thread reads
        // while maps rebuild.
        legatoTaken = false;
        VstSamplerVoice* legatoSource = loadShared(cell->zone->legato) > 0 ? findLegatoSource(part) : nullptr;
        if (legatoSource) {
            legatoTaken = true;
            filterEnvelopeCarry.copyState(legatoSource->getModEnvelope());
            ampEnvelopeCarry.copyState(legatoSource->getAmpEnvelope());
        }
        currentCell = cell;
        Voicer::noteOn(part, key, velocity, frameOffset, noteLength);
        Voice* started = getLastStarted();
        if (started && started->getState() == Voice::kActive)
            noteSounded = true;
        currentCell = nullptr;
        legatoTaken = false;
        if (legatoSource && started && started->getState() == Voice::kActive) {
            samplerVoice(started)->getModEnvelope().copyState(filterEnvelopeCarry);
            samplerVoice(started)->getAmpEnvelope().copyState(ampEnvelopeCarry);
        }
        // The allocation may have stolen the same-key voice, freed it and
        // handed it out again, for this very note or another one.
        if (same && !isStillSounding(same, part, key, started))
            same = nullptr;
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
    return true;
}

void VstSamplerVoices::holdKey(int32_t part, int32_t key, int32_t velocity)
{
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
    const double recordedDetune = channels[part].keyDetune[key];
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
    const uint8_t recorded = channels[part].velocities[key];
    if (!all) {
        if (noteOnCount[part][key] > 0)
            --noteOnCount[part][key];
        const bool found = playReleaseZones(part, key, velocity, frameOffset, recordedDetune);
        if (!found)
            Voicer::noteOff(part, key, frameOffset, noteOnCount[part][key] == 0);
    } else {
        Voicer::noteOff(part, key, frameOffset, true);
        if (noteOnCount[part][key] > 0)
            --noteOnCount[part][key];
    }
    // While other note-ons of the key still sound it stays held with its
    // velocity, so that their note-offs pass the part's velocity range.
    if (noteOnCount[part][key] > 0) {
        channels[part].velocities[key] = recorded;
        channels[part].held[key >> 5] |= 1u << (key & 31);
    }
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

// Only program changes count as a change of the parts' state: volume and
// pan leave the flag as they found it.
void VstSamplerVoices::channelVolume(int32_t part, int32_t value)
{
    const bool changed = channelChanged.load(std::memory_order_acquire);
    Voicer::channelVolume(part, value);
    if (!changed)
        channelChanged.store(false, std::memory_order_release);
}

void VstSamplerVoices::channelPan(int32_t part, int32_t value)
{
    const bool changed = channelChanged.load(std::memory_order_acquire);
    Voicer::channelPan(part, value);
    if (!changed)
        channelChanged.store(false, std::memory_order_release);
}

void VstSamplerVoices::programChange(int32_t part, int32_t program)
{
    if (ignoreProgramChange.load(std::memory_order_relaxed))
        return;
    if (!validPart(part) || program < 0 || program >= kProgramSlots)
        return;
    // The notes after it in this event list play the program already: its
    // map is built, only the part's selection changes. The dispatcher
    // thread gives the part the program at its next idle.
    if (VstSamplerChannel* map = slotMapOf[program].load(std::memory_order_acquire))
        playing[part].store(map, std::memory_order_release);
    // Without its audio in memory the program's notes wait for it: the
    // dispatcher thread loads it at its next idle, never this thread.
    std::memset(awaitedKeys[part], 0, sizeof awaitedKeys[part]);
    awaitedProgram[part] = slotAudioIn[program].load(std::memory_order_acquire) ? -1 : program;
    // Always handed on: what the part plays may differ from the channel's
    // last program (a state load sets it without a program change).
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
