/*
 * Manages the sampler's voices and the parts they play: it builds the key maps, carries edits of a
 * zone to the voices sounding it, and takes back zones that voices have finished with. Each part
 * owns a map, and program slots have maps of their own; playing holds the map a part sounds from,
 * which the audio thread may switch by itself. State shared between threads therefore goes through
 * atomics, posted messages or a lock. Work that may allocate or free is left to idle(), which
 * collects retired zones and makes the bus buffers that a starting note asked for.
 */
#include "sampler/kernels/VstSamplerVoices.h"

#include <algorithm>
#include <cstring>

#include "platform/IdlePath.h"
#include "platform/vst/Vst2.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/Alternate.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/PitchRatio.h"
#include "sampler/engine/PlayIf.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/LfoWaveTables.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/kernels/VstSamplerVoice.h"

// Builds the shared tables, the parts and the retired-zone ring before the voices, and loads the
// parts' programs last, when voices and buffers exist. Programs are set with force because each
// part's map still has to be built for the first time.
VstSamplerVoices::VstSamplerVoices(ISamplerVoiceHost* hostObject, vst::AEffect* effect, VstSamplesPool* samplesPool,
                                   int32_t voiceCount, double sampleRate, int32_t size)
    : Voicer(nullptr, effect, 0), host(hostObject), pool(samplesPool)
{
    buildPitchRatioTables();
    buildLfoWaveTables();
    // The test also turns NaN into 44100, since any comparison with NaN is false.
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
        playing[i].store(parts[i].get(), std::memory_order_relaxed);
        awaitedProgram[i] = -1;
        // Until a part has played a note, a glide starts from this key.
        lastKey[i] = 36;
        keySwitch[i].store(0, std::memory_order_relaxed);
        firstPartOfProgram[i].store(i, std::memory_order_relaxed);
        enablePedals(i, true, true, true);
        channels[i].volume = 1.0;
    }
    // Twice the voice count, and at least 2: the ring index is taken modulo this size, which must
    // not be zero.
    retiredSize = std::max(voiceCount, 1) * 2;
    retired = std::make_unique<std::atomic<VstSample*>[]>(size_t(retiredSize));
    setSampleRateAndBlockSize(shared.sampleRate, size);
    allVoices.reserve(size_t(std::max(voiceCount, 0)));
    for (int32_t i = 0; i < voiceCount; ++i) {
        auto* voice = new VstSamplerVoice(host, this);
        // Each voice is entered twice: in allVoices, which the zone updates walk, and in the
        // Voicer base through addVoice.
        allVoices.push_back(voice);
        addVoice(voice);
    }
    rebuildMidiChannelParts();
    // Only half of the voices count as polyphony: 64 voices give 32 notes.
    setPolyphony(voiceCount / 2);
    setStacking(true);
    for (int32_t i = 0; i < kParts; ++i) {
        if (PatchTreeNode* program = host ? host->getPartProgram(i) : nullptr)
            setPartProgram(i, program, true);
    }
}

// The voices are stopped first, so that zones they retire on the way out are still collected, and
// the buffers they render into go last.
VstSamplerVoices::~VstSamplerVoices()
{
    killAllVoices();
    collectRetiredZones();
    freeBuffers();
}

// ---- Parts ----

void VstSamplerVoices::rebuildMidiChannelParts()
{
    // 17 entries hold up to 16 parts and still leave a closing -1, even when all of them listen to
    // one MIDI channel.
    int16_t lists[16][17];
    int32_t counts[16] = {};
    for (auto& row : lists)
        std::fill(std::begin(row), std::end(row), int16_t(-1));
    for (int32_t p = 0; p < kParts; ++p) {
        const int32_t c = parts[p]->getMidiChannel() & 15;
        lists[c][counts[c]++] = int16_t(p);
    }
    // The lists are finished in local arrays first, so a reader sees an entry go from its old
    // value straight to the new one, never through a cleared row.
    for (int32_t c = 0; c < 16; ++c)
        for (int32_t i = 0; i < 17; ++i)
            midiChannelParts[c][i].store(lists[c][i], std::memory_order_relaxed);
}

// Finds, for each part, the lowest part with the same program. If parts 0 and 3 share one, part 3
// gets 0, and their voices use common effect buffers; a part without a program gets its own
// number.
void VstSamplerVoices::recomputeFirstParts()
{
    for (int32_t p = 0; p < kParts; ++p) {
        int32_t first = p;
        PatchTreeNode* program = parts[p]->getPatch();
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
    PatchTreeNode* program = parts[part]->getPatch();
    if (program && host)
        host->markKeySwitchKeys(program, keys);
    int32_t lowest = 0;
    // Runs downwards so that the last marked key met is the lowest. That key becomes the current
    // switch, replacing an earlier choice; without marked keys it is 0.
    for (int32_t k = 127; k >= 0; --k) {
        keySwitchKeys[part][k].store(keys[k], std::memory_order_relaxed);
        if (keys[k])
            lowest = k;
    }
    keySwitch[part].store(lowest, std::memory_order_relaxed);
}

void VstSamplerVoices::setPartProgram(int32_t part, PatchTreeNode* program, bool force)
{
    if (!validPart(part))
        return;
    // Read before the rebuild, so that playOwnMap can tell whether the audio thread changed the
    // map in the meantime.
    VstSamplerChannel* seen = playing[part].load(std::memory_order_acquire);
    if (force || parts[part]->getPatch() != program) {
        parts[part]->rebuild(program);
        updateKeySwitchKeys(part);
        makeBusBuffersFor(program);
    }
    playOwnMap(part, seen);
    recomputeFirstParts();
}

// Puts the part back on its own map, but only if playing still holds the map seen earlier. If the
// audio thread stored another one since, the exchange fails and that one is kept.
void VstSamplerVoices::playOwnMap(int32_t part, VstSamplerChannel* seen)
{
    // A program change the audio thread took while the part was rebuilt is newer: it stays.
    if (seen != parts[part].get())
        playing[part].compare_exchange_strong(seen, parts[part].get(), std::memory_order_acq_rel);
}

// Gives a slot its program. The map is made on first use and then kept: emptying a slot rebuilds
// it with null instead of deleting it, so a pointer taken from slotMapOf stays valid.
void VstSamplerVoices::setProgramSlot(int32_t number, PatchTreeNode* program)
{
    if (number < 0 || number >= kProgramSlots)
        return;
    if (!slotMaps[number]) {
        if (!program)
            return;
        slotMaps[number] = std::make_unique<VstSamplerChannel>(-1, 0, pool, &getAudioEpoch());
    }
    VstSamplerChannel* map = slotMaps[number].get();
    // Another program in the slot has its audio loaded by the sampler first.
    if (map->getPatch() != program)
        slotAudioIn[number].store(false, std::memory_order_release);
    map->rebuild(program);
    // Stored with release after the rebuild, so a thread that loads the pointer with acquire also
    // sees the finished cells.
    slotMapOf[number].store(map, std::memory_order_release);
    if (program)
        makeBusBuffersFor(program);
}

void VstSamplerVoices::setProgramAudioIn(int32_t number, bool in)
{
    if (number >= 0 && number < kProgramSlots)
        slotAudioIn[number].store(in, std::memory_order_release);
}

PatchTreeNode* VstSamplerVoices::getPartProgram(int32_t part) const
{
    return validPart(part) ? parts[part]->getPatch() : nullptr;
}

// A program can be in several slots and parts at once, and each has a map of its own to rebuild.
void VstSamplerVoices::programChanged(PatchTreeNode* program)
{
    for (auto& map : slotMaps)
        if (map && map->getPatch() == program)
            map->rebuild(program);
    for (int32_t p = 0; p < kParts; ++p) {
        if (parts[p]->getPatch() == program) {
            parts[p]->rebuild(program);
            updateKeySwitchKeys(p);
            makeBusBuffersFor(program);
        }
    }
    recomputeFirstParts();
}

// Rebuilds just the maps marked stale, each with the program it already has. Slot maps have no key
// switches and do not affect the first parts, so only a rebuilt part leads to the recomputation.
void VstSamplerVoices::refreshKeyMaps()
{
    for (auto& map : slotMaps)
        if (map && map->isStale())
            map->rebuild(map->getPatch());
    bool any = false;
    for (int32_t p = 0; p < kParts; ++p) {
        if (!parts[p]->isStale())
            continue;
        parts[p]->rebuild(parts[p]->getPatch());
        updateKeySwitchKeys(p);
        any = true;
    }
    if (any)
        recomputeFirstParts();
}

void VstSamplerVoices::updateLowestKey(PatchTreeNode* program)
{
    for (int32_t p = 0; p < kParts; ++p)
        if (program && parts[p]->getPatch() == program)
            updateKeySwitchKeys(p);
}

// Posts the new pitch to the voices that play the zone instead of changing them here, because they
// may be rendering. All of them get the same copy of the settings, and postLock keeps posting
// threads apart.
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

const VstKeyMap* VstSamplerVoices::playedKeyMap(int32_t part) const
{
    return validPart(part) ? playedMap(part).getKeyMap() : nullptr;
}

// Writes into the voices directly, without the mail or the lock of updatePitchOfZone. The caller
// must therefore make sure that they are not rendering at the same time.
void VstSamplerVoices::updatePitchOfZoneNow(VstSample* zone)
{
    if (!zone)
        return;
    const ZonePitchSettings settings = ZonePitchSettings::of(*zone);
    for (VstSamplerVoice* voice : allVoices)
        if (voice->getPlayingZone() == zone)
            voice->updatePitch(settings);
}

// The direct counterpart of updateFilterOfZone, under the same condition as updatePitchOfZoneNow.
void VstSamplerVoices::updateFilterOfZoneNow(VstSample* zone)
{
    if (!zone)
        return;
    const ZoneFilterSettings settings = ZoneFilterSettings::of(*zone);
    for (VstSamplerVoice* voice : allVoices)
        if (voice->getPlayingZone() == zone)
            voice->updateFilter(settings);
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
    // Posted before the change: afterwards a note-off on the old channel would no longer lead to
    // this part, and its notes could hang. The other setters that alter which notes a part takes
    // keep the same order.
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

// Sets the part directly instead of through the setters above, each of which would post its own
// all-notes-off.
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

void VstSamplerVoices::clearMapsOfProgram(PatchTreeNode* program)
{
    for (auto& map : slotMaps)
        if (map && map->getPatch() == program)
            map->clearCells();
    for (int32_t p = 0; p < kParts; ++p)
        if (parts[p]->getPatch() == program)
            parts[p]->clearCells();
}

// ---- Used zones ----

void VstSamplerVoices::recordUsedZone(int32_t part, VstSample* zone)
{
    if (recordingUsedZones.load(std::memory_order_acquire))
        parts[part]->addUsedZone(zone);
}

// Starting again during a recording begins afresh. After a stop, the marks stay and a new
// recording adds to them until clearUsedZones is called.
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
    // The counts are summed part by part, so a zone counted by two parts enters the total twice.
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

// Solo is not stored but read from the mutes: a part is soloed when it is heard while at least one
// other part is muted.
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

// Toggles solo purely through the mutes. With no other part muted, a heard part becomes the only
// one and a muted one is just unmuted. Otherwise a muted part joins those heard, or replaces them
// if exclusive; the only heard part releases all mutes, and one of several heard parts drops out.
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
    // Relies on the scratch memory being one allocation, in which 40 blocks follow the lfo2 block.
    if (scratch)
        std::memset(shared.buffers.lfo2 + blockSize, 0, sizeof(float) * 40 * size_t(blockSize));
    // The bus block is null until bus buffers have been made. At a block size of 512, its 128
    // blocks are 65536 floats.
    if (float* bus = busBlock.load(std::memory_order_acquire))
        std::memset(bus, 0, sizeof(float) * 128 * size_t(blockSize));
}

IVsEditor* VstSamplerVoices::editor() const
{
    return host ? host->getEditor() : nullptr;
}

void VstSamplerVoices::makeBusBuffersFor(PatchTreeNode* program)
{
    VsEffectSlots* sends = program && host ? host->getSendSlots(program) : nullptr;
    if (sends && sends->getEffectCount() > 0)
        updateBusBuffers(true);
}

// Called while a note starts, so it does not allocate: it leaves a request for idle() and returns
// false. The note takes another route, and later ones find the buffers.
bool VstSamplerVoices::useBusBuffers()
{
    if (hasBusBuffers())
        return true;
    busBuffersWanted.store(true, std::memory_order_release);
    return false;
}

TESSEL_IDLE_PATH void VstSamplerVoices::idle()
{
    collectRetiredZones();
    // The request is cleared before it is served, so one raised during the update is not lost.
    if (busBuffersWanted.exchange(false, std::memory_order_acq_rel))
        updateBusBuffers(true);
}

// Takes over a voice's reference to its zone without locking or freeing. Normally the zone goes
// into the ring, which has one writer and one reader.
void VstSamplerVoices::retireZone(VstSample* zone)
{
    const uint32_t w = retiredWrite.load(std::memory_order_relaxed);
    // With 8 entries, write 10 and read 3, seven are waiting and slot 2 is free; at write 11 the
    // ring is full and the zone goes to the overflow list.
    if (w - retiredRead.load(std::memory_order_acquire) < uint32_t(retiredSize)) {
        retired[w % uint32_t(retiredSize)].store(zone, std::memory_order_relaxed);
        retiredWrite.store(w + 1, std::memory_order_release);
        return;
    }
    // Nobody collected for a while. The reference may be the zone's last
    // (its program was replaced), and freeing it here would lock and free on
    // this thread: it waits on the zone itself for the collector.
    if (zone->overflowReleases.fetch_add(1, std::memory_order_acq_rel) != 0)
        return;
    // Only the call that raised the count from 0 gets here, so a zone is linked once however often
    // it is retired; the others just add to its count.
    VstSample* head = overflowHead.load(std::memory_order_relaxed);
    do {
        zone->nextOverflow = head;
    } while (!overflowHead.compare_exchange_weak(head, zone, std::memory_order_release, std::memory_order_relaxed));
}

// Drops the references that voices gave back, which may free zones, so it belongs off the audio
// thread and on one thread at a time.
TESSEL_IDLE_PATH void VstSamplerVoices::collectRetiredZones()
{
    uint32_t r = retiredRead.load(std::memory_order_relaxed);
    const uint32_t w = retiredWrite.load(std::memory_order_acquire);
    for (; r != w; ++r)
        retired[r % uint32_t(retiredSize)].load(std::memory_order_relaxed)->removeReference();
    // Released only after the entries have been read, since the writer may refill them from here
    // on.
    retiredRead.store(r, std::memory_order_release);
    // Takes the whole list in one step; zones that overflow from now on start a new one.
    VstSample* zone = overflowHead.exchange(nullptr, std::memory_order_acquire);
    while (zone) {
        // The link is read before the count is taken: a zone retired again
        // after that is linked anew, and holds that voice's reference till then.
        VstSample* next = zone->nextOverflow;
        // Takes the count in one exchange and drops that many references: a zone retired three
        // times gives back three. The zone may be gone after the last, so it is not touched again.
        for (int32_t n = zone->overflowReleases.exchange(0, std::memory_order_acq_rel); n > 0; --n)
            zone->removeReference();
        zone = next;
    }
}
