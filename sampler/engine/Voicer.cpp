/*
 * Turns MIDI events and commands queued by other threads into sounding voices, and renders those
 * voices block by block. Voices sit either on a free list or on a doubly linked active list:
 * allocateVoice moves one to the active list and freeVoice brings it back. The post methods only
 * write to a queue; processEvents and render empty it before their own work, so queued commands
 * change voices and channels on the thread that renders. Channel state keeps the values a new
 * voice starts with, while a change to volume, pan, bend or wheel is also pushed to the voices
 * already active on that channel.
 */
#include "sampler/engine/Voicer.h"

#include <cmath>
#include <cstring>

#include "platform/IdlePath.h"
#include "platform/vst/Vst2.h"

namespace {

// Says which Command fields apply reads: channel, a, b, value and table mean different things for
// different kinds. A new kind needs its own case in apply, because the default there drops it
// silently.
enum CommandKind : int32_t
{
    kCmdNoteOn,
    kCmdNoteOff,
    kCmdController,
    kCmdPedal,
    kCmdAllNotesOff,
    kCmdChannelNotesOff,
    kCmdProgramChange,
    kCmdKillAll,
    kCmdPolyphony,
    kCmdMono,
    kCmdStealMode,
    kCmdVelocityCurve,
    kCmdVolumeCurve,
};

// Key sets are arrays of 32-bit words: the upper bits of the key pick the word and the low five
// the bit, so key 60 is bit 28 of word 1. These helpers don't check the key; it must already lie
// in 0 to 127, or they reach outside the set.
bool testBit(const uint32_t* set, int32_t key)
{
    return (set[key >> 5] >> (key & 31)) & 1u;
}

void setBit(uint32_t* set, int32_t key)
{
    set[key >> 5] |= 1u << (key & 31);
}

void clearBit(uint32_t* set, int32_t key)
{
    set[key >> 5] &= ~(1u << (key & 31));
}

bool validKey(int32_t key)
{
    return key >= 0 && key < 128;
}

// The controller position of a volume in a volume table: the first entry
// above it, minus one; 127 when none is above.
int32_t volumePosition(const double* table, double volume)
{
    for (int32_t i = 0; i < 128; ++i)
        if (table[i] > volume)
            return i - 1 < 0 ? 0 : i - 1;
    return 127;
}

} // namespace

// Fills the tables first, because channelVolume looks its value up in volumeTable. Channel c
// starts on program c with a straight velocity curve. Each voice is created free, and the starting
// volume goes through channelVolume like a received controller 7 would.
Voicer::Voicer(AudioEffectX* plugin, vst::AEffect* effect, int32_t count) : plugin(plugin), effect(effect)
{
    for (int32_t i = 0; i < 128; ++i)
        valueTable[i] = double(i) / 127.0;
    // 64/127 is about 0.504, so without this entry a centred controller such as pan 64 would land
    // slightly off the middle.
    valueTable[64] = 0.5;
    for (int32_t i = 0; i < 128; ++i)
        volumeTable[i] = double(i) / 127.0;
    volumeCurveType = 1;

    for (int32_t c = 0; c < kChannels; ++c) {
        ChannelState& state = channels[c];
        state.program.store(int16_t(c), std::memory_order_relaxed);
        for (int32_t v = 0; v < 128; ++v)
            state.velocityCurve[v] = uint8_t(v);
    }
    for (int32_t i = 0; i < count; ++i)
        addVoice(new Voice(plugin, 0));
    // 0.78125 of 127 is about 99.2, so entry 100 is the first one above it and the position is 99;
    // the channels really start at 99/127, about 0.78.
    const int32_t position = volumePosition(volumeTable, 0.78125);
    for (int32_t c = 0; c < kChannels; ++c)
        channelVolume(c, position);
}

Voicer::~Voicer()
{
    // The owner frees the voices first; any still active are deleted too
    // rather than leaked.
    for (Voice* v = activeHead; v;) {
        Voice* next = v->next;
        delete v;
        v = next;
    }
    for (Voice* v = freeHead; v;) {
        Voice* next = v->next;
        delete v;
        v = next;
    }
}

int32_t Voicer::getVoiceCount()
{
    return voiceCount;
}

// Zero, or a negative value turned into zero, means no limit of its own; allocateVoice still
// steals once half of all voices are active. Lowering the value stops nothing here: render brings
// the surplus down later.
void Voicer::setPolyphony(int32_t voices)
{
    polyphony = voices < 0 ? 0 : voices;
}

int32_t Voicer::getPolyphony()
{
    return polyphony;
}

// Needs no saved neighbour, as freeVoice unlinks the head each time and so moves activeHead on
// until the list is empty.
void Voicer::killAllVoices()
{
    while (activeHead)
        freeVoice(activeHead);
}

// Reads and clears in one atomic step, so a change that arrives between the two can't be lost.
// Several changes before a call are reported once.
bool Voicer::takeChannelChanged()
{
    return channelChanged.exchange(false, std::memory_order_acq_rel);
}

// Gives the voicer ownership: the destructor deletes whatever is on either list. The voice goes to
// the front of the free list, so the one added last is used first. Ids count up from the voices
// already present, and voiceCount covers free and active voices alike.
void Voicer::addVoice(Voice* voice)
{
    if (!voice)
        return;
    voice->plugin = plugin;
    voice->setVoicer(this);
    voice->state = Voice::kFree;
    voice->prev = nullptr;
    voice->next = freeHead;
    freeHead = voice;
    voice->id = voiceCount++;
}

// Clamped to kMaxBusPointers because render copies the bus pointers into local arrays of that
// size. A null effect counts as having no inputs.
int32_t Voicer::inputCount() const
{
    const int32_t n = effect ? effect->numInputs : 0;
    return n < 0 ? 0 : n > kMaxBusPointers ? kMaxBusPointers : n;
}

int32_t Voicer::outputCount() const
{
    const int32_t n = effect ? effect->numOutputs : 0;
    return n < 0 ? 0 : n > kMaxBusPointers ? kMaxBusPointers : n;
}

// Applies queued commands before the block's own events, so a posted program change, for instance,
// already holds for a note-on in the same call. Events that aren't MIDI are skipped.
void Voicer::processEvents(vst::VstEvents* events)
{
    enterBlock();
    applyPending();
    const int32_t count = events ? events->numEvents : 0;
    for (int32_t i = 0; i < count; ++i) {
        const vst::VstEvent* event = events->at(i);
        if (!event || event->type != vst::kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
        const int32_t statusType = uint8_t(midi->midiData[0]) & 0xF0;
        // The event gives its detune in cents, so 50 becomes 0.5 semitone. Other statuses set it
        // to zero, which keeps one note's detune from reaching a later note started by a different
        // kind of event.
        eventDetune = statusType == 0x90 ? double(midi->detune) * 0.01 : 0.0;
        processMidiEvent(midi, statusType);
    }
    leaveBlock();
}

void Voicer::processMidiEvent(const vst::VstMidiEvent* event, int32_t statusType)
{
    // Notes act at the event's frame; the pedals take the data byte's frame
    // offset and so act at the start of the block.
    parseMidiByte(uint8_t(event->midiData[0]), event->deltaFrames, -1);
    parseMidiByte(uint8_t(event->midiData[1]), 0, event->noteLength);
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte. Passing on the third
    // byte would, through running status, act as a second message: a program change to 5 followed
    // by a padding 0 would end on program 0.
    if (statusType != 0xC0 && statusType != 0xD0)
        parseMidiByte(uint8_t(event->midiData[2]), 0, event->noteLength);
}

// A byte-wise MIDI parser. A status byte is remembered with its channel and frame; data bytes then
// complete messages, with dataPhase telling whether the first of two has arrived. As the status
// stays in force after a message, further data bytes start another of the same kind.
void Voicer::parseMidiByte(uint8_t byte, int32_t frameOffset, int32_t noteLength)
{
    if (byte >= 0x80) {
        // System bytes take the same road and end the running status.
        statusOffset = frameOffset;
        runningStatus = byte & 0xF0;
        currentChannel = multiChannel ? (byte & 0x0F) : 0;
        // A new status drops a half-received message, so its first data byte can't pair with data
        // that belongs to the new one.
        dataPhase = 0;
        return;
    }
    ChannelState& state = channels[currentChannel];
    switch (runningStatus) {
    case 0x80:
    case 0x90: {
        if (dataPhase == 0) {
            firstData = byte;
            dataPhase = 1;
            return;
        }
        dataPhase = 0;
        const int32_t key = firstData;
        // The curve and the soft pedal act here, so they shape only notes that come in as MIDI
        // bytes; posted notes go straight to noteOn with the velocity they were given.
        int32_t velocity = state.velocityCurve[byte];
        if (state.softEnabled && state.softDown)
            velocity = int32_t(double(velocity) * softFactor);
        // Tests the received byte, not the curved velocity. With curve type 2 a velocity of 5 maps
        // to 0 (25/127 rounds down), yet the note must still start; only a received 0 means
        // note-off.
        if (runningStatus == 0x90 && byte > 0) {
            state.keyDetune[key] = float(eventDetune);
            noteOn(currentChannel, key, velocity, statusOffset, noteLength);
        } else if (runningStatus == 0x90) {
            releaseVelocity = 0.0;
            noteOff(currentChannel, key, statusOffset, false);
        } else {
            releaseVelocity = valueTable[velocity];
            noteOff(currentChannel, key, statusOffset, false);
        }
        return;
    }
    case 0xB0:
        if (dataPhase == 0) {
            firstData = byte;
            dataPhase = 1;
            return;
        }
        dataPhase = 0;
        controlChange(currentChannel, firstData, byte, frameOffset);
        return;
    case 0xC0:
        programChange(currentChannel, byte);
        return;
    case 0xD0:
        channelPressure(currentChannel, byte);
        return;
    case 0xE0:
        if (dataPhase == 0) {
            firstData = byte;
            dataPhase = 1;
            return;
        }
        dataPhase = 0;
        pitchBend(currentChannel, firstData, byte);
        return;
    default:
        // Polyphonic pressure, system messages, or no status yet: dropped
        // until the next status byte.
        runningStatus = 0;
        dataPhase = 0;
        return;
    }
}

// Numbers with a built-in effect are handled first, then every number goes on to controller, which
// records it and passes it to the voices. The recorded value is therefore also there for volume,
// pan and the pedals.
void Voicer::controlChange(int32_t channel, int32_t number, int32_t value, int32_t frameOffset)
{
    switch (number) {
    case 1: modWheel(channel, value); break;
    case 7: channelVolume(channel, value); break;
    case 10: channelPan(channel, value); break;
    case 64: sustainPedal(channel, value, frameOffset); break;
    case 65: portamentoSwitch(channel, value, frameOffset); break;
    case 66: sostenutoPedal(channel, value, frameOffset); break;
    case 67: softPedal(channel, value, frameOffset); break;
    case 123: allNotesOff(); break;
    default: break;
    }
    controller(channel, number, value, frameOffset);
}

// In mono mode the key is pushed on the channel's note stack before the voice starts, so that
// noteOff can go back to it when a newer key is let go. Once the stack is full the note still
// plays but isn't remembered.
void Voicer::noteOn(int32_t channel, int32_t key, int32_t velocity, int32_t frameOffset, int32_t noteLength)
{
    if (!validChannel(channel) || !validKey(key))
        return;
    velocity = velocity < 0 ? 0 : velocity > 127 ? 127 : velocity;
    ChannelState& state = channels[channel];
    if (state.mono && state.stackCount < kNoteStackSize - 1) {
        state.stack[state.stackCount][0] = uint8_t(key);
        state.stack[state.stackCount][1] = uint8_t(velocity);
        ++state.stackCount;
    }
    lastStarted = startVoice(channel, key, velocity, frameOffset, noteLength, true);
}

// Marks the key as held, finds a voice, copies the channel's current settings into it and starts
// it. Returns null for a channel or key out of range or when no voice can be had; the key counts
// as held in that last case too.
Voice* Voicer::startVoice(int32_t channel, int32_t key, int32_t velocity, int32_t frameOffset, int32_t, bool atHead)
{
    if (!validChannel(channel) || !validKey(key))
        return nullptr;
    velocity = velocity < 0 ? 0 : velocity > 127 ? 127 : velocity;
    ChannelState& state = channels[channel];
    state.velocities[key] = uint8_t(velocity);
    setBit(state.held, key);

    Voice* voice = allocateVoice(channel, key, atHead);
    if (!voice)
        return nullptr;
    voice->startTime = int32_t(uint32_t(sampleCounter) + uint32_t(frameOffset));
    voice->released = false;
    voice->noteOffPending = false;
    voice->stolen = false;
    voice->sustained = false;
    // A key caught by the sostenuto pedal stays caught until the pedal rises, so striking it again
    // gives a voice that is held as well.
    voice->sostenutoHeld = state.sostenutoEnabled && testBit(state.sostenutoKeys, key);

    voice->key = uint8_t(key);
    voice->detune = eventDetune;
    voice->velocity = valueTable[velocity];
    voice->velocityIndex = velocity;
    // Taken once at the start: a later program change affects the notes that follow, not this one.
    voice->program = uint8_t(state.program.load(std::memory_order_relaxed) & 0xFF);
    voice->volume = state.volume;
    voice->pan = state.pan;
    voice->randomPanDepth = state.randomPanDepth;
    voice->pitchBend = state.pitchBend;
    voice->modWheel = state.modWheel;
    voice->startOffset = frameOffset;
    voice->releaseOffset = 0;
    // A reused voice may still carry its old state. Resetting it first means that a kFinished seen
    // after startNote was set during that call, and the voice then goes straight back to the free
    // list.
    voice->state = Voice::kFree;

    voice->startNote(key, velocity, nullptr);
    if (voice->state == Voice::kFinished)
        freeVoice(voice);
    else
        voice->state = Voice::kActive;
    return voice;
}

// The list's order stands for age: notes enter at the head, so the tail is the oldest voice, which
// chooseVictim and releaseKey rely on. The voice must not be on either list any more, since both
// its links are overwritten.
void Voicer::linkActive(Voice* voice, bool atHead)
{
    if (!activeHead) {
        voice->prev = voice->next = nullptr;
        activeHead = activeTail = voice;
    } else if (atHead) {
        voice->prev = nullptr;
        voice->next = activeHead;
        activeHead->prev = voice;
        activeHead = voice;
    } else {
        voice->next = nullptr;
        voice->prev = activeTail;
        activeTail->next = voice;
        activeTail = voice;
    }
}

void Voicer::unlinkActive(Voice* voice)
{
    if (voice->prev)
        voice->prev->next = voice->next;
    else
        activeHead = voice->next;
    if (voice->next)
        voice->next->prev = voice->prev;
    else
        activeTail = voice->prev;
    voice->prev = voice->next = nullptr;
}

// Picks the voice to give up by steal mode and passes over those already stolen, so a fading voice
// isn't picked twice. If the mode finds none, the oldest voice not yet stolen is taken; null means
// every active voice is already fading or none is active.
Voice* Voicer::chooseVictim() const
{
    if (stealMode == kStealQuietest) {
        // The search starts from the oldest voice's level, so only voices at least as quiet as
        // that one qualify. With levels 0.5, 0.2, 0.2, 0.4 from head to tail the third is chosen.
        // If the tail is itself stolen and quieter than all the others, nothing qualifies and the
        // last loop decides.
        double threshold = activeTail ? activeTail->level : 100000.0;
        Voice* candidate = nullptr;
        // At or below: among equal levels the voice nearest the tail wins.
        for (Voice* v = activeHead; v; v = v->next)
            if (!v->stolen && v->level <= threshold) {
                candidate = v;
                threshold = v->level;
            }
        if (candidate)
            return candidate;
    } else if (stealMode != kStealOldest) {
        // Split mode weighs the quietest voice below splitKey against the quietest at or above it,
        // and leans towards keeping a few low notes.
        int32_t lowCount = 0;
        double lowMin = 1000000.0, highMin = 1000000.0;
        Voice* low = nullptr;
        Voice* high = nullptr;
        for (Voice* v = activeHead; v; v = v->next) {
            if (v->stolen)
                continue;
            if (v->key < splitKey) {
                ++lowCount;
                if (v->level < lowMin) {
                    lowMin = v->level;
                    low = v;
                }
            } else if (v->level < highMin) {
                highMin = v->level;
                high = v;
            }
        }
        Voice* victim;
        // With splitCount at 3, quietest low 0.1 and quietest high 0.5: three low voices are
        // protected and the high one goes, but with four the low one goes. A high voice quieter
        // than every low one goes whatever the count.
        if (lowMin > highMin)
            victim = high;
        else if (lowCount > splitCount)
            victim = low;
        else
            victim = high ? high : low;
        if (victim)
            return victim;
    }
    for (Voice* v = activeTail; v; v = v->prev)
        if (!v->stolen)
            return v;
    return nullptr;
}

// A voice that agrees to fade stays active, and keeps counting in activeCount, until it finishes;
// the stolen mark keeps it from being chosen again. One that can't fade, or has finished at once,
// is freed right here.
void Voicer::stealVoice(Voice* victim)
{
    if (victim->steal() && victim->state != Voice::kFinished)
        victim->stolen = true;
    else
        freeVoice(victim);
}

// Makes room in three steps: frees finished voices and releases an earlier one of the same key,
// steals one voice if the limit is reached, then takes a free voice. The caller gets it linked as
// active with only channel and key set, and must fill in the rest.
Voice* Voicer::allocateVoice(int32_t channel, int32_t key, bool atHead)
{
    if (!validChannel(channel) || !validKey(key))
        return nullptr;
    for (Voice* v = activeHead; v;) {
        Voice* next = v->next;
        if (v->state == Voice::kFinished) {
            freeVoice(v);
            // After a voice is freed the walk begins again at the head instead of trusting the
            // neighbour saved earlier. It still ends, because each restart follows a removal from
            // the list.
            next = activeHead;
        } else if (!stacking && v->state == Voice::kActive && !v->released && v->channel == channel &&
                   v->key == key) {
            if (!releaseOrFree(v))
                next = activeHead;
        }
        v = next;
    }

    // Only half the voices count as usable, which leaves the rest for new notes while stolen ones
    // fade. With 64 voices the limit is 32 at polyphony 0 or 40, and 16 at polyphony 16.
    int32_t limit = voiceCount / 2;
    if (polyphony != 0 && polyphony < limit)
        limit = polyphony;
    if (activeCount >= limit)
        if (Voice* victim = chooseVictim())
            stealVoice(victim);

    Voice* voice;
    if (!freeHead) {
        // Every voice sounds: the oldest is reused without being told.
        voice = activeTail;
        if (!voice)
            return nullptr;
        // The voice only moves within the active list, so activeCount stays as it is; counting it
        // again would upset the limit from then on.
        unlinkActive(voice);
        linkActive(voice, atHead);
    } else {
        voice = freeHead;
        // The free list uses the same next link as the active list, so the head must move on
        // before linkActive overwrites it.
        freeHead = voice->next;
        linkActive(voice, atHead);
        if (++activeCount > peakCount.load(std::memory_order_relaxed))
            peakCount.store(activeCount, std::memory_order_relaxed);
    }
    voice->channel = uint8_t(channel);
    voice->key = uint8_t(key);
    return voice;
}

// Returns whether the voice goes on sounding through its release. After false it is already on the
// free list and its links have changed, so callers save the neighbour beforehand and must not
// render it.
bool Voicer::releaseOrFree(Voice* voice)
{
    if (voice->release(0.0)) {
        voice->setReleased(true);
        return true;
    }
    freeVoice(voice);
    return false;
}

// Expects a voice on the active list, since it lowers activeCount. The order matters: unlinkActive
// needs the old neighbours and clears both links, so the free-list link can be set only after it.
// Null is ignored.
void Voicer::freeVoice(Voice* voice)
{
    if (!voice)
        return;
    voice->stop();
    voice->state = Voice::kFree;
    voice->stolen = false;
    unlinkActive(voice);
    voice->next = freeHead;
    freeHead = voice;
    --activeCount;
}

// Ends one voice of the key, or each matching voice when all is set, from the oldest on. A lowered
// sustain pedal only marks the voice, and a voice held by sostenuto is passed over. Otherwise
// offset 0 releases at once, and a later one is left for render to carry out at that frame.
void Voicer::releaseKey(int32_t channel, int32_t key, int32_t frameOffset, bool all)
{
    if (!validChannel(channel) || !validKey(key))
        return;
    // A frame before the block (a host's negative offset) is the block's start.
    if (frameOffset < 0)
        frameOffset = 0;
    ChannelState& state = channels[channel];
    for (Voice* v = activeTail; v;) {
        Voice* prev = v->prev;
        // A voice already held by the sustain pedal has had its note-off; a
        // second one belongs to a later voice of the same key.
        if (v->state != Voice::kActive || v->channel != channel || v->key != key || v->released ||
            v->noteOffPending || v->sustained) {
            v = prev;
            continue;
        }
        if (state.sustainEnabled && state.sustainDown) {
            v->setSustained(true);
        } else if (state.sostenutoEnabled && v->sostenutoHeld) {
            v = prev;
            continue;
        } else {
            v->sostenutoHeld = false;
            // Copied into the voice now because the release may come later in the block, when
            // another note-off could have changed the shared value.
            v->releaseVelocity = releaseVelocity;
            v->noteOffPending = true;
            v->setReleaseOffset(frameOffset);
            if (frameOffset == 0)
                releaseOrFree(v);
        }
        if (!all)
            break;
        v = prev;
    }
}

// Releases the key, then updates the mono note stack. With 60 then 64 held, letting go of 64 finds
// it on top, so 60 sounds again with its stored velocity; letting go of 60 first just closes the
// gap, and 64 plays on.
void Voicer::noteOff(int32_t channel, int32_t key, int32_t frameOffset, bool all)
{
    if (!validChannel(channel) || !validKey(key))
        return;
    releaseKey(channel, key, frameOffset, all);
    ChannelState& state = channels[channel];
    const int32_t n = state.stackCount;
    if (n > 0) {
        state.stackCount = n - 1;
        if (n - 1 > 0) {
            int32_t i = n - 1;
            while (i >= 0 && (state.stack[i][0] & 0x7F) != key)
                --i;
            if (i == n - 1) {
                // The newest note ends: the one below it sounds again.
                state.stackCount = n - 2;
                noteOn(channel, state.stack[n - 2][0], state.stack[n - 2][1], 0, -1);
            } else if (i >= 0) {
                for (int32_t j = i; j < n - 1; ++j) {
                    state.stack[j][0] = state.stack[j + 1][0];
                    state.stack[j][1] = state.stack[j + 1][1];
                }
            }
        }
    }
    state.velocities[key] = 0;
    clearBit(state.held, key);
}

// Acts on every channel. Voices are released directly and not through releaseKey, so no pedal can
// hold them back, and emptying the note stacks keeps a later note-off from bringing an old mono
// note back.
void Voicer::allNotesOff()
{
    for (ChannelState& state : channels) {
        std::memset(state.velocities, 0, sizeof state.velocities);
        std::memset(state.held, 0, sizeof state.held);
        std::memset(state.sostenutoKeys, 0, sizeof state.sostenutoKeys);
        state.stackCount = 0;
        state.sustainDown = false;
    }
    for (Voice* v = activeHead; v;) {
        Voice* next = v->next;
        if (v->state == Voice::kActive) {
            v->setSustained(false);
            v->releaseVelocity = 0.0;
            releaseOrFree(v);
        }
        v = next;
    }
}

// With immediate set the voices are stopped and freed without a release phase; otherwise the
// active ones go through their release. The pedal is lifted first, so notes that end afterwards
// aren't held by it.
void Voicer::channelNotesOff(int32_t channel, bool immediate)
{
    if (!validChannel(channel))
        return;
    channels[channel].sustainDown = false;
    for (Voice* v = activeHead; v;) {
        Voice* next = v->next;
        if (v->channel == channel) {
            if (immediate)
                freeVoice(v);
            else if (v->state == Voice::kActive)
                releaseOrFree(v);
        }
        v = next;
    }
}

void Voicer::pitchBend(int32_t channel, int32_t lsb, int32_t msb)
{
    if (!validChannel(channel))
        return;
    // Joins two 7-bit halves into 0 to 16383 and scales to -1 up to just under 1: msb 64 with lsb
    // 0 is 8192, exactly 0.0, while the highest value gives about 0.9999.
    const double value = double(((msb & 0x7F) << 7) | (lsb & 0x7F)) * (1.0 / 8192.0) - 1.0;
    channels[channel].pitchBend = value;
    for (Voice* v = activeHead; v; v = v->next)
        if (v->channel == channel) {
            v->pitchBend = value;
            v->setPitchBend(value);
        }
}

void Voicer::modWheel(int32_t channel, int32_t value)
{
    if (!validChannel(channel) || !validKey(value))
        return;
    const double wheel = valueTable[value];
    channels[channel].modWheel = wheel;
    for (Voice* v = activeHead; v; v = v->next)
        if (v->channel == channel) {
            v->modWheel = wheel;
            v->setModWheel(wheel);
        }
}

void Voicer::channelVolume(int32_t channel, int32_t value)
{
    if (!validChannel(channel) || !validKey(value))
        return;
    const double volume = volumeTable[value];
    channels[channel].volume = volume;
    lastVolume = volume;
    for (Voice* v = activeHead; v; v = v->next)
        if (v->channel == channel)
            v->setVolume(volume);
    // Set after the new value is stored; takeChannelChanged reads it from elsewhere.
    channelChanged.store(true, std::memory_order_release);
}

void Voicer::channelPan(int32_t channel, int32_t value)
{
    if (!validChannel(channel) || !validKey(value))
        return;
    const double pan = valueTable[value];
    channels[channel].pan = pan;
    lastPan = pan;
    for (Voice* v = activeHead; v; v = v->next)
        if (v->channel == channel)
            v->setPan(pan);
    channelChanged.store(true, std::memory_order_release);
}

// Only records the number and announces it; sounding voices aren't touched. The program is stored
// before its mask bit is set with release order, so whoever takes the bit also sees the new
// program. Channel 3 sets bit value 8.
void Voicer::programChange(int32_t channel, int32_t program)
{
    if (!validChannel(channel) || !validKey(program))
        return;
    channels[channel].program.store(int16_t(program), std::memory_order_relaxed);
    lastProgram.store(program, std::memory_order_relaxed);
    programChangedMask.fetch_or(1u << channel, std::memory_order_release);
    channelChanged.store(true, std::memory_order_release);
}

// Pressing only records the state, and releaseKey then marks voices instead of ending them.
// Lifting gives each marked voice the note-off that was held back.
void Voicer::sustainPedal(int32_t channel, int32_t value, int32_t frameOffset)
{
    if (!validChannel(channel))
        return;
    ChannelState& state = channels[channel];
    // Must be up to date before the loop below: if the pedal still counted as down, releaseKey
    // would mark the voice as sustained again and the loop would never end.
    state.sustainDown = value >= 64;
    if (!state.sustainEnabled || state.sustainDown)
        return;
    for (;;) {
        // Searches from the head again each time, as releaseKey may have freed voices and changed
        // the list. Clearing the mark first makes progress certain and lets releaseKey accept the
        // voice, since it skips sustained ones.
        Voice* v = activeHead;
        while (v && !(v->state == Voice::kActive && v->channel == channel && v->sustained))
            v = v->next;
        if (!v)
            break;
        v->setSustained(false);
        releaseKey(channel, v->key, frameOffset, false);
    }
}

void Voicer::sostenutoPedal(int32_t channel, int32_t value, int32_t frameOffset)
{
    if (!validChannel(channel))
        return;
    ChannelState& state = channels[channel];
    state.sostenutoDown = value >= 64;
    if (!state.sostenutoEnabled)
        return;
    if (state.sostenutoDown) {
        std::memcpy(state.sostenutoKeys, state.held, sizeof state.held);
        // Every note still sounding unreleased is caught, those held by the
        // sustain pedal too (as a piano's raised dampers are). A voice whose
        // release is already due is not: its later pedal-up note-off would
        // find and cut another voice of the same key instead.
        for (Voice* v = activeHead; v; v = v->next)
            if (v->state == Voice::kActive && v->channel == channel && !v->released && !v->noteOffPending)
                v->sostenutoHeld = true;
        return;
    }
    std::memset(state.sostenutoKeys, 0, sizeof state.sostenutoKeys);
    for (;;) {
        Voice* v = activeHead;
        while (v && !(v->channel == channel && v->sostenutoHeld))
            v = v->next;
        if (!v)
            break;
        // Cleared before the call because releaseKey passes over voices that sostenuto holds; it
        // also keeps this loop from finding the same voice again.
        v->sostenutoHeld = false;
        releaseKey(channel, v->key, frameOffset, false);
    }
}

// Changes no sounding voice; parseMidiByte scales the velocity of later notes while the pedal is
// down.
void Voicer::softPedal(int32_t channel, int32_t value, int32_t)
{
    if (validChannel(channel))
        channels[channel].softDown = value >= 64;
}

void Voicer::portamentoSwitch(int32_t channel, int32_t value, int32_t)
{
    if (validChannel(channel))
        channels[channel].portamento = value >= 64;
}

void Voicer::controller(int32_t channel, int32_t number, int32_t value, int32_t)
{
    if (!validChannel(channel) || !validKey(number) || !validKey(value))
        return;
    ChannelState& state = channels[channel];
    state.controllers[number].store(uint8_t(value), std::memory_order_relaxed);
    // Number 121 ends here and isn't sent to the voices as a controller. Lifting the sustain pedal
    // through sustainPedal also releases the notes it was holding.
    if (number == 121) {
        // Reset all controllers: bend, wheel and sustain only.
        state.pitchBend = 0.0;
        state.modWheel = 0.0;
        for (Voice* v = activeHead; v; v = v->next)
            if (v->channel == channel) {
                v->pitchBend = 0.0;
                v->modWheel = 0.0;
                v->setPitchBend(0.0);
                v->setModWheel(0.0);
            }
        sustainPedal(channel, 0, 0);
        return;
    }
    for (Voice* v = activeHead; v; v = v->next)
        if (v->channel == channel)
            v->setController(number, value);
}

// Reaches only voices active now; the channel keeps no copy, so a note started later doesn't pick
// the pressure up.
void Voicer::channelPressure(int32_t channel, int32_t value)
{
    if (!validChannel(channel) || !validKey(value))
        return;
    const double pressure = valueTable[value];
    for (Voice* v = activeHead; v; v = v->next)
        if (v->channel == channel)
            v->setAftertouch(pressure);
}

// A repeated request returns early so that it can't throw away the notes remembered so far. A real
// change empties the stack, and notes from before the switch are never brought back.
void Voicer::setMonoMode(int32_t channel, bool on)
{
    if (!validChannel(channel) || channels[channel].mono == on)
        return;
    channels[channel].mono = on;
    channels[channel].stackCount = 0;
}

void Voicer::setReleaseVelocity(double value)
{
    releaseVelocity = value;
}

// Advances the sample counter, trims one surplus voice and renders each active voice, splitting
// the block where a voice starts or is released. Both offsets count from the block's first frame
// and carry over by subtracting its length. The outputs aren't cleared here; process does that.
void Voicer::render(float** inputs, float** outputs, int32_t frames)
{
    enterBlock();
    applyPending();
    if (frames <= 0) {
        leaveBlock();
        return;
    }
    // The counter wraps after about 13 hours at 44.1 kHz; it wraps as an
    // unsigned count would instead of overflowing.
    sampleCounter = int32_t(uint32_t(sampleCounter) + uint32_t(frames));
    // At most one voice per block, and always the oldest whatever the steal mode. While the tail
    // is still fading nothing more is taken, so a lowered polyphony is reached gradually.
    if (polyphony != 0 && activeCount > polyphony && activeTail && !activeTail->stolen)
        stealVoice(activeTail);

    const int32_t numInputs = inputs ? inputCount() : 0;
    const int32_t numOutputs = outputs ? outputCount() : 0;
    float* subInputs[kMaxBusPointers];
    float* subOutputs[kMaxBusPointers];
    // Shifts every bus pointer to the given frame, always from the block's start and not from the
    // previous shift. Null buses stay null.
    auto advance = [&](int32_t offset) {
        for (int32_t i = 0; i < numInputs; ++i)
            subInputs[i] = inputs[i] ? inputs[i] + offset : nullptr;
        for (int32_t o = 0; o < numOutputs; ++o)
            subOutputs[o] = outputs[o] ? outputs[o] + offset : nullptr;
    };
    float** in = inputs ? subInputs : nullptr;
    float** out = outputs ? subOutputs : nullptr;

    const int32_t n = frames;
    for (Voice* v = activeHead; v;) {
        // Saved first, because freeing the voice puts its next link on the free list.
        Voice* next = v->next;
        if (v->state == Voice::kFinished) {
            freeVoice(v);
        } else if (v->state == Voice::kActive) {
            int32_t s = v->startOffset;
            int32_t r = v->releaseOffset;
            if (s == 0 && r == 0) {
                // A release that fell on the block boundary is due now.
                bool sounds = true;
                if (v->noteOffPending && !v->released) {
                    sounds = releaseOrFree(v);
                }
                if (sounds)
                    v->renderBlock(inputs, outputs, n, 0);
            } else if (s > 0 && s >= n) {
                // The voice starts in a later block, so nothing sounds yet and both offsets just
                // move closer.
                v->setStartOffset(s - n);
                if (r != 0)
                    v->setReleaseOffset(r - n);
            } else {
                if (s < 0) {
                    s = 0;
                    v->setStartOffset(0);
                }
                advance(s);
                if (r == 0) {
                    v->renderBlock(in, out, n - s, s);
                    v->setStartOffset(0);
                } else if (r >= n) {
                    // The release falls in a later block. With n 256, start 100 and release 300,
                    // this block renders 156 frames from 100 and leaves 44; the next renders 44
                    // frames, releases, then renders the other 212.
                    v->setReleaseOffset(r - n);
                    v->renderBlock(in, out, n - s, s);
                    v->setStartOffset(0);
                } else {
                    // A release never lies before the start of its voice.
                    if (r < s)
                        r = s;
                    if (r > s)
                        v->renderBlock(in, out, r - s, s);
                    v->setStartOffset(0);
                    v->setReleaseOffset(0);
                    // The part before the release is rendered first, and the offsets are cleared
                    // so that the next block takes the plain path. If the voice has no release
                    // phase it is freed and the rest of the block gets nothing from it.
                    if (releaseOrFree(v)) {
                        advance(r);
                        v->renderBlock(in, out, n - r, r);
                    }
                }
            }
        }
        v = next;
    }
    leaveBlock();
}

// Clears the outputs before rendering, so that frames no voice reaches are silent. Call render
// directly to keep what the buffers already hold.
void Voicer::process(float** inputs, float** outputs, int32_t frames)
{
    if (outputs && frames > 0) {
        const int32_t numOutputs = outputCount();
        for (int32_t o = 0; o < numOutputs; ++o)
            if (outputs[o])
                std::memset(outputs[o], 0, size_t(frames) * sizeof(float));
    }
    render(inputs, outputs, frames);
}

void Voicer::clearCounter() {}

int16_t Voicer::getChannelProgram(int32_t channel)
{
    return validChannel(channel) ? channels[channel].program.load(std::memory_order_relaxed) : int16_t(0);
}

// Rebuilds the channel's 128-entry map from received to played velocity. Type 1 lifts soft notes
// (32 becomes 64), type 2 lowers them (64 becomes 32), type 3 makes all of them 127, and -1 copies
// the caller's table.
void Voicer::setVelocityCurve(int32_t channel, int32_t type, const uint8_t* table)
{
    if (!validChannel(channel))
        return;
    ChannelState& state = channels[channel];
    for (int32_t v = 0; v < 128; ++v) {
        switch (type) {
        case 0: state.velocityCurve[v] = uint8_t(v); break;
        case 1: state.velocityCurve[v] = uint8_t(int32_t(std::sqrt(double(v) / 127.0) * 127.0 + 0.5)); break;
        case 2: {
            const float square = float(v) * float(v);
            state.velocityCurve[v] = uint8_t(int32_t(square / 127.0f + 0.5f));
            break;
        }
        case 3: state.velocityCurve[v] = 127; break;
        case -1:
            if (table)
                state.velocityCurve[v] = uint8_t(table[v] & 0x7F);
            break;
        default: break;
        }
    }
    state.velocityCurveType.store(type, std::memory_order_relaxed);
}

// Keeps each channel's controller position and lets its volume follow the new curve: position 64
// is about 0.504 when straight and 0.254 when squared. Type 2 squares, type 3 cubes, and other
// types give the straight line.
void Voicer::setVolumeCurve(int32_t type)
{
    int32_t positions[kChannels];
    // Must run before the table is rewritten, as the stored volumes can only be traced back
    // through the table they came from.
    for (int32_t c = 0; c < kChannels; ++c)
        positions[c] = volumePosition(volumeTable, channels[c].volume);
    for (int32_t i = 0; i < 128; ++i) {
        const double x = double(i) / 127.0;
        volumeTable[i] = type == 2 ? x * x : type == 3 ? x * x * x : x;
    }
    volumeCurveType = int16_t(type);
    for (int32_t c = 0; c < kChannels; ++c)
        channelVolume(c, positions[c]);
}

void Voicer::setChannelRandomPanDepth(int32_t channel, double depth)
{
    if (!validChannel(channel))
        return;
    channels[channel].randomPanDepth = depth;
    for (Voice* v = activeHead; v; v = v->next)
        if (v->channel == channel)
            v->setRandomPanDepth(depth);
}

// Any value other than kStealQuietest and kStealOldest makes chooseVictim use the split rule.
void Voicer::setStealMode(int32_t mode)
{
    stealMode = mode;
}

void Voicer::setMultiChannel(bool on)
{
    multiChannel = on;
}

void Voicer::setStacking(bool on)
{
    stacking = on;
}

void Voicer::enablePedals(int32_t channel, bool sustain, bool sostenuto, bool soft)
{
    if (!validChannel(channel))
        return;
    channels[channel].sustainEnabled = sustain;
    channels[channel].sostenutoEnabled = sostenuto;
    channels[channel].softEnabled = soft;
}

bool Voicer::isKeyHeld(int32_t channel, int32_t key) const
{
    return validChannel(channel) && validKey(key) && testBit(channels[channel].held, key);
}

uint8_t Voicer::getVelocityCurveEntry(int32_t channel, int32_t velocity) const
{
    return validChannel(channel) && validKey(velocity) ? channels[channel].velocityCurve[velocity] : 0;
}

float Voicer::getKeyDetune(int32_t channel, int32_t key) const
{
    return validChannel(channel) && validKey(key) ? channels[channel].keyDetune[key] : 0.0f;
}

int32_t Voicer::getControllerValue(int32_t channel, int32_t number) const
{
    if (!validChannel(channel) || !validKey(number))
        return 0;
    return channels[channel].controllers[number].load(std::memory_order_relaxed);
}

int32_t Voicer::getVelocityCurveType(int32_t channel) const
{
    return validChannel(channel) ? channels[channel].velocityCurveType.load(std::memory_order_relaxed) : 0;
}

// Hands over the pending channels and clears them in one step, so a bit set at the same moment is
// either returned now or kept for the next call. Several program changes on one channel merge into
// one bit.
TESSEL_IDLE_PATH uint32_t Voicer::takeProgramChangedMask()
{
    return programChangedMask.exchange(0, std::memory_order_acq_rel);
}

// Posting: any thread but the audio thread.

bool Voicer::post(const Command& command)
{
    std::lock_guard<std::mutex> guard(postLock);
    // Both counters run on without being reduced, so write - read is the fill level even after
    // they wrap at 2^32. For the slot number to stay continuous across that wrap,
    // kCommandQueueSize has to be a power of two.
    const uint32_t write = commandWrite.load(std::memory_order_relaxed);
    const uint32_t read = commandRead.load(std::memory_order_acquire);
    if (write - read >= uint32_t(kCommandQueueSize))
        return false;
    commands[write % kCommandQueueSize] = command;
    // Published only after the slot is filled; the release order pairs with the acquire in
    // applyPending, so the reader never sees a half-written command.
    commandWrite.store(write + 1, std::memory_order_release);
    return true;
}

bool Voicer::postNoteOn(int32_t channel, int32_t key, int32_t velocity)
{
    if (!validChannel(channel) || !validKey(key) || !validKey(velocity))
        return false;
    Command command;
    command.kind = kCmdNoteOn;
    command.channel = channel;
    command.a = key;
    command.b = velocity;
    return post(command);
}

bool Voicer::postNoteOff(int32_t channel, int32_t key, double value)
{
    // Written as a negated range test so that a NaN is refused too.
    if (!validChannel(channel) || !validKey(key) || !(value >= 0.0 && value <= 1.0))
        return false;
    Command command;
    command.kind = kCmdNoteOff;
    command.channel = channel;
    command.a = key;
    command.value = value;
    return post(command);
}

bool Voicer::postController(int32_t channel, int32_t number, int32_t value)
{
    if (!validChannel(channel) || !validKey(number) || !validKey(value))
        return false;
    Command command;
    command.kind = kCmdController;
    command.channel = channel;
    command.a = number;
    command.b = value;
    return post(command);
}

// Kind is 0 for sustain, 1 for sostenuto and 2 for soft, as apply reads it.
bool Voicer::postPedal(int32_t kind, int32_t channel, int32_t value)
{
    if (kind < 0 || kind > 2 || !validChannel(channel) || !validKey(value))
        return false;
    Command command;
    command.kind = kCmdPedal;
    command.channel = channel;
    command.a = kind;
    command.b = value;
    return post(command);
}

bool Voicer::postAllNotesOff()
{
    Command command;
    command.kind = kCmdAllNotesOff;
    return post(command);
}

bool Voicer::postChannelNotesOff(int32_t channel, bool immediate)
{
    if (!validChannel(channel))
        return false;
    Command command;
    command.kind = kCmdChannelNotesOff;
    command.channel = channel;
    command.a = immediate ? 1 : 0;
    return post(command);
}

bool Voicer::postProgramChange(int32_t channel, int32_t program)
{
    if (!validChannel(channel) || !validKey(program))
        return false;
    Command command;
    command.kind = kCmdProgramChange;
    command.channel = channel;
    command.a = program;
    return post(command);
}

bool Voicer::postKillAllVoices()
{
    Command command;
    command.kind = kCmdKillAll;
    return post(command);
}

bool Voicer::postPolyphony(int32_t voices)
{
    if (voices < 0)
        return false;
    Command command;
    command.kind = kCmdPolyphony;
    command.a = voices;
    return post(command);
}

bool Voicer::postMonoMode(int32_t channel, bool on)
{
    if (!validChannel(channel))
        return false;
    Command command;
    command.kind = kCmdMono;
    command.channel = channel;
    command.a = on ? 1 : 0;
    return post(command);
}

bool Voicer::postStealMode(int32_t mode)
{
    Command command;
    command.kind = kCmdStealMode;
    command.a = mode;
    return post(command);
}

bool Voicer::postVelocityCurve(int32_t channel, int32_t type, const uint8_t* table)
{
    if (!validChannel(channel) || (type == -1 && !table))
        return false;
    Command command;
    command.kind = kCmdVelocityCurve;
    command.channel = channel;
    command.a = type;
    if (type == -1)
        std::memcpy(command.table, table, sizeof command.table);
    return post(command);
}

bool Voicer::postVolumeCurve(int32_t type)
{
    Command command;
    command.kind = kCmdVolumeCurve;
    command.a = type;
    return post(command);
}

// Runs at the start of processEvents and render. The write position is read once, so commands
// posted during the loop wait for the next call and a busy poster can't prolong this one.
void Voicer::applyPending()
{
    if (peakResetPending.exchange(false, std::memory_order_acq_rel))
        peakCount.store(activeCount, std::memory_order_relaxed);
    const uint32_t write = commandWrite.load(std::memory_order_acquire);
    uint32_t read = commandRead.load(std::memory_order_relaxed);
    while (read != write) {
        apply(commands[read % kCommandQueueSize]);
        // Moves on only after the command has been applied: apply works on the slot itself, and
        // post may refill it as soon as this store is seen.
        commandRead.store(++read, std::memory_order_release);
    }
}

// Runs one queued command through the same methods that MIDI uses. Posted notes and pedals carry
// no frame, so they act at offset 0, the start of the block.
void Voicer::apply(const Command& command)
{
    switch (command.kind) {
    case kCmdNoteOn:
        eventDetune = 0.0;
        noteOn(command.channel, command.a, command.b, 0, -1);
        break;
    case kCmdNoteOff:
        // Set before noteOff, as releaseKey copies it into the voice that ends.
        setReleaseVelocity(command.value);
        noteOff(command.channel, command.a, 0, false);
        break;
    case kCmdController: controlChange(command.channel, command.a, command.b, 0); break;
    case kCmdPedal:
        if (command.a == 0)
            sustainPedal(command.channel, command.b, 0);
        else if (command.a == 1)
            sostenutoPedal(command.channel, command.b, 0);
        else
            softPedal(command.channel, command.b, 0);
        break;
    case kCmdAllNotesOff: allNotesOff(); break;
    case kCmdChannelNotesOff: channelNotesOff(command.channel, command.a != 0); break;
    case kCmdProgramChange: programChange(command.channel, command.a); break;
    case kCmdKillAll: killAllVoices(); break;
    case kCmdPolyphony: setPolyphony(command.a); break;
    case kCmdMono: setMonoMode(command.channel, command.a != 0); break;
    case kCmdStealMode: setStealMode(command.a); break;
    case kCmdVelocityCurve: setVelocityCurve(command.channel, command.a, command.table); break;
    case kCmdVolumeCurve: setVolumeCurve(command.a); break;
    default: break;
    }
}
