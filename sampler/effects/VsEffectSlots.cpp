/*
 * Runs a short chain of effects in place on the audio buffers while the editor exchanges, switches
 * and resizes them. A slot is one atomic word, a pointer with a park bit in its lowest bit, and
 * epoch tells the editor whether a block is under way. To release, resize or switch on an effect,
 * the editor first changes the word, then calls waitForAudio, and only then touches the effect;
 * the audio methods raise epoch before they read a word. Save and restore carry the same row to
 * and from a stream.
 */
#include "sampler/effects/VsEffectSlots.h"

#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/files/VstFileStream.h"

#include <algorithm>
#include <thread>

namespace {

// Drops the park bit, so a parked effect is still found. This relies on effects lying at even
// addresses, which leaves the lowest bit free.
VsEffect* pointerOf(uintptr_t slot)
{
    return reinterpret_cast<VsEffect*>(slot & ~uintptr_t(1));
}

// Keeps a count usable as a loop bound over the fixed arrays: -1 becomes 0 and 9 becomes 4.
int32_t clampCount(int32_t n)
{
    return n < 0 ? 0 : (n > VsEffectSlots::kMaxSlots ? VsEffectSlots::kMaxSlots : n);
}

} // namespace

VsEffectSlots::VsEffectSlots(int32_t slots, int32_t sends) : slotCount(clampCount(slots)), sendCount(clampCount(sends))
{
    for (auto& o : outputs)
        o.store(kNoOutput, std::memory_order_relaxed);
}

VsEffectSlots::~VsEffectSlots()
{
    clear();
}

void VsEffectSlots::beginAudio()
{
    const uint32_t e = epoch.load(std::memory_order_relaxed);
    // The editor writes a slot and then reads epoch; this side writes epoch and then reads the
    // slot. In the single order of sequentially consistent operations at least one side sees the
    // other's write. With weaker orders both could miss it, and an effect could be released while
    // it runs.
    epoch.store(e + 1, std::memory_order_seq_cst);
}

void VsEffectSlots::endAudio()
{
    const uint32_t e = epoch.load(std::memory_order_relaxed);
    // Release order pairs with the acquire load in waitForAudio, so the editor sees all the block
    // did to an effect before it touches that effect.
    epoch.store(e + 1, std::memory_order_release);
}

void VsEffectSlots::waitForAudio() const
{
    const uint32_t e = epoch.load(std::memory_order_seq_cst);
    // An even value means no block is running, and one that starts later finds the changed slot.
    if ((e & 1u) == 0)
        return;
    // Any change ends the wait, even to another odd value: after reading 7, an 8 means the block
    // has ended and a 9 means a newer block runs, which already sees the changed slot.
    while (epoch.load(std::memory_order_acquire) == e)
        std::this_thread::yield();
}

// Empties the slot and hands its effect, with the slot's reference, to the caller; null when it
// was empty. No block runs the effect once this returns. The caller must lower effectCount itself
// for a non-null result.
VsEffect* VsEffectSlots::takeOut(int32_t index)
{
    VsEffect* old = pointerOf(effects[index].exchange(0, std::memory_order_seq_cst));
    waitForAudio();
    return old;
}

// The store publishes the effect to the audio thread, so it must be fully prepared before. The
// slot must be empty, or the overwritten pointer's reference is lost and effectCount runs too
// high.
void VsEffectSlots::install(int32_t index, VsEffect* effect)
{
    effects[index].store(reinterpret_cast<uintptr_t>(effect), std::memory_order_seq_cst);
    ++effectCount;
}

VsEffect* VsEffectSlots::getEffect(int32_t index) const
{
    if (index < 0 || index >= kMaxSlots)
        return nullptr;
    return pointerOf(effects[index].load(std::memory_order_acquire));
}

void VsEffectSlots::setEffect(int32_t index, VsEffect* effect)
{
    if (index < 0 || index >= getSlotCount())
        return;
    if (VsEffect* old = takeOut(index)) {
        --effectCount;
        old->release();
    }
    if (effect) {
        // The effect is still out of the audio thread's sight here, so it can be resized without
        // parking.
        effect->setSampleRate(sampleRate, blockSize);
        install(index, effect);
    }
    updateActiveFlag();
}

void VsEffectSlots::clear()
{
    for (int32_t i = 0; i < kMaxSlots; ++i) {
        if (VsEffect* old = takeOut(i)) {
            --effectCount;
            old->release();
        }
    }
    updateActiveFlag();
}

// Returns the index of the first active effect, or the slot count when none is active. With two
// slots and nothing active it returns 2 and the flag becomes false.
int32_t VsEffectSlots::updateActiveFlag()
{
    const int32_t n = getSlotCount();
    int32_t first = n;
    for (int32_t i = 0; i < n; ++i) {
        VsEffect* e = getEffect(i);
        if (e && e->isActive()) {
            first = i;
            break;
        }
    }
    activeFlag.store(first < n, std::memory_order_relaxed);
    return first;
}

int32_t VsEffectSlots::updateSendFlag()
{
    const int32_t n = getSendCount();
    int32_t first = n;
    for (int32_t i = 0; i < n; ++i) {
        if (sendLevels[i].load(std::memory_order_relaxed) > 0.0f) {
            first = i;
            break;
        }
    }
    sendFlag.store(first < n, std::memory_order_relaxed);
    return first;
}

void VsEffectSlots::setSendLevel(int32_t index, float level)
{
    if (index >= 0 && index < getSendCount())
        sendLevels[index].store(level, std::memory_order_relaxed);
    updateSendFlag();
}

float VsEffectSlots::getSendLevel(int32_t index) const
{
    return index >= 0 && index < kMaxSlots ? sendLevels[index].load(std::memory_order_relaxed) : 0.0f;
}

int32_t VsEffectSlots::getOutput(int32_t index) const
{
    return index >= 0 && index < kMaxSlots ? outputs[index].load(std::memory_order_relaxed) : kNoOutput;
}

void VsEffectSlots::setOutput(int32_t index, int32_t bus)
{
    if (index >= 0 && index < kMaxSlots)
        outputs[index].store(bus, std::memory_order_relaxed);
}

void VsEffectSlots::setActive(int32_t index, bool on)
{
    if (index < 0 || index >= kMaxSlots)
        return;
    const uintptr_t slot = effects[index].load(std::memory_order_acquire);
    VsEffect* e = pointerOf(slot);
    if (!e)
        return;
    if (on && !e->isActive()) {
        // Switching on resets the effect: not while a block runs it.
        effects[index].store(slot | kParked, std::memory_order_seq_cst);
        waitForAudio();
        e->setActive(true);
        // Writing back the word as it was read clears the park bit; blocks that ran in between
        // skipped the effect.
        effects[index].store(slot, std::memory_order_seq_cst);
    } else if (!on) {
        e->setActive(false);
    }
    updateActiveFlag();
}

void VsEffectSlots::setAllActive(bool on)
{
    // Two passes let one wait serve all slots: the first parks each effect to be switched on and
    // remembers its word, the second switches them on and puts the words back. A zero entry marks
    // a slot to leave alone.
    uintptr_t parked[kMaxSlots] = {};
    bool any = false;
    for (int32_t i = 0; i < kMaxSlots; ++i) {
        const uintptr_t slot = effects[i].load(std::memory_order_acquire);
        VsEffect* e = pointerOf(slot);
        if (!e)
            continue;
        if (on && !e->isActive()) {
            parked[i] = slot;
            effects[i].store(slot | kParked, std::memory_order_seq_cst);
            any = true;
        } else if (!on) {
            e->setActive(false);
        }
    }
    if (!any)
        return;
    waitForAudio();
    for (int32_t i = 0; i < kMaxSlots; ++i) {
        if (!parked[i])
            continue;
        pointerOf(parked[i])->setActive(true);
        effects[i].store(parked[i], std::memory_order_seq_cst);
    }
}

void VsEffectSlots::setSampleRate(float rate, int32_t size)
{
    if (rate == sampleRate && size == blockSize)
        return;
    // Kept even when the row is empty, because setEffect and restore pass these values to effects
    // that arrive later.
    sampleRate = rate;
    blockSize = size;
    // Effects size their buffers here: park them all, wait once, then resize.
    uintptr_t parked[kMaxSlots] = {};
    for (int32_t i = 0; i < kMaxSlots; ++i) {
        const uintptr_t slot = effects[i].load(std::memory_order_acquire);
        if (pointerOf(slot)) {
            parked[i] = slot;
            effects[i].store(slot | kParked, std::memory_order_seq_cst);
        }
    }
    waitForAudio();
    for (int32_t i = 0; i < kMaxSlots; ++i) {
        if (!parked[i])
            continue;
        pointerOf(parked[i])->setSampleRate(rate, size);
        effects[i].store(parked[i], std::memory_order_seq_cst);
    }
}

// A channel whose source and target are the same buffer is skipped, since adding it to itself
// would double the signal.
void VsEffectSlots::addInto(float** buffers, float** addTo, int32_t frames)
{
    if (!addTo)
        return;
    for (int32_t c = 0; c < 2; ++c) {
        float* from = buffers[c];
        float* to = addTo[c];
        if (from == to || !from || !to)
            continue;
        for (int32_t i = 0; i < frames; ++i)
            to[i] += from[i];
    }
}

// The effects run in series, each on what the one before left in the buffers, and the result is
// added to addTo once at the end.
void VsEffectSlots::processAll(float** buffers, float** addTo, int32_t frames, double tempo, double songPosition)
{
    beginAudio();
    const int32_t n = getSlotCount();
    for (int32_t i = 0; i < n; ++i) {
        // One read serves both the park test and the pointer, so a change by the editor cannot
        // fall between them.
        const uintptr_t slot = effects[i].load(std::memory_order_seq_cst);
        if (slot & kParked)
            continue;
        VsEffect* e = pointerOf(slot);
        if (e && e->isActive())
            e->process(buffers, frames, tempo, songPosition);
    }
    addInto(buffers, addTo, frames);
    endAudio();
}

// An effect that is switched off adds nothing to addTo here, while an empty slot still passes the
// buffers on unchanged.
void VsEffectSlots::processSlot(int32_t index, float** buffers, float** addTo, int32_t frames, double tempo,
                                double songPosition)
{
    if (index < 0 || index >= kMaxSlots)
        return;
    beginAudio();
    const uintptr_t slot = effects[index].load(std::memory_order_seq_cst);
    VsEffect* e = pointerOf(slot);
    // A parked effect counts as switched off for the block.
    if ((slot & kParked) || (e && !e->isActive())) {
        // This early way out must close the block too, or epoch stays odd and the editor keeps
        // waiting.
        endAudio();
        return;
    }
    if (e)
        e->process(buffers, frames, tempo, songPosition);
    addInto(buffers, addTo, frames);
    endAudio();
}

bool VsEffectSlots::save(VstFileStream& stream)
{
    // Each write stands to the left of the &&, so it is still attempted after an earlier failure,
    // which ok remembers.
    bool ok = stream.writeUInt32(kTag);
    VstStreamSizeField size(stream);
    ok = size.beginWrite() && ok;
    ok = stream.writeInt32(1) && ok;
    const int32_t n = getSlotCount();
    ok = stream.writeInt32(n) && ok;
    for (int32_t i = 0; i < n; ++i) {
        VsEffect* e = getEffect(i);
        ok = stream.writeInt32(e ? 1 : 0) && ok;
        if (e) {
            const char* name = e->getName();
            ok = stream.writeString(name, true) > 0 && ok;
            ok = stream.writeInt32(e->isActive() ? 1 : 0) && ok;
            VsEffectPreset preset;
            e->makePreset(preset);
            ok = preset.write(stream) && ok;
        }
        ok = stream.writeInt32(getOutput(i)) && ok;
    }
    ok = stream.writeInt32(reserved) && ok;
    ok = stream.writeInt32(0) && ok;
    const int32_t m = getSendCount();
    ok = stream.writeInt32(m) && ok;
    for (int32_t i = 0; i < m; ++i) {
        ok = stream.writeFloat(getSendLevel(i)) && ok;
        ok = stream.writeInt32(0) && ok;
    }
    size.endWrite();
    return ok;
}

bool VsEffectSlots::restore(VstFileStream& stream)
{
    // Emptying first gives install the empty slots it needs, and a failed load leaves none of the
    // old effects behind.
    clear();
    uint32_t tag = 0;
    if (!stream.readUInt32(&tag) || tag != kTag)
        return false;
    VstStreamSizeField size(stream);
    size.beginRead();
    int32_t version = 0;
    int32_t n = 0;
    if (!stream.readInt32(&version) || !stream.readInt32(&n)) {
        size.skipToEnd();
        return false;
    }
    // The row takes at most four slots, but the loop runs over the stored count so that surplus
    // records are read and dropped. A stored 6 gives four slots and two discarded records.
    slotCount.store(clampCount(n), std::memory_order_relaxed);
    const int32_t slots = getSlotCount();
    // Every slot takes at least eight bytes, so a count larger than the
    // stream ends at the first read that fails.
    for (int32_t i = 0; i < n; ++i) {
        int32_t present = 0;
        if (!stream.readInt32(&present)) {
            size.skipToEnd();
            return false;
        }
        if (present != 0) {
            char name[128] = {};
            stream.readLine(name, sizeof name);
            int32_t on = 0;
            VsEffectPreset preset;
            if (!stream.readInt32(&on) || !preset.read(stream)) {
                size.skipToEnd();
                return false;
            }
            if (i < slots && name[0] != 0) {
                if (VsEffect* effect = VsEffectRegistry::createEffectByName(name)) {
                    effect->applyPreset(preset);
                    effect->setSampleRate(sampleRate, blockSize);
                    effect->setActive(on != 0);
                    install(i, effect);
                    // Refreshed after each effect, so the flag still matches the row when a later
                    // read fails.
                    updateActiveFlag();
                }
            }
        }
        int32_t bus = kNoOutput;
        if (!stream.readInt32(&bus)) {
            size.skipToEnd();
            return false;
        }
        if (i < slots)
            outputs[i].store(bus, std::memory_order_relaxed);
    }
    int32_t spare = 0;
    int32_t m = 0;
    if (!stream.readInt32(&reserved) || !stream.readInt32(&spare) || !stream.readInt32(&m)) {
        size.skipToEnd();
        return false;
    }
    sendCount.store(clampCount(m), std::memory_order_relaxed);
    for (int32_t i = 0; i < m; ++i) {
        float level = 0;
        if (!stream.readFloat(&level) || !stream.readInt32(&spare)) {
            size.skipToEnd();
            return false;
        }
        if (i < getSendCount())
            sendLevels[i].store(VsEffectPreset::clampValue(level), std::memory_order_relaxed);
    }
    updateSendFlag();
    size.skipToEnd();
    return true;
}
