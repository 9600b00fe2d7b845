// A row of up to four effect slots: a program's insert row (with four send
// levels), a program's send row, or the sampler's send row.
//
// The audio thread runs processAll and processSlot; the editor thread fills,
// empties and switches slots. An effect leaves the audio thread's reach by a
// hand-over: the editor swaps the slot's pointer out (or marks it parked) and
// then waits until a block that may have picked up the old pointer has
// ended. The audio thread never waits and never takes a lock.
#pragma once

#include <atomic>
#include <cstdint>

class VsEffect;
class VstFileStream;

class VsEffectSlots
{
public:
    static constexpr int32_t kMaxSlots = 4;
    static constexpr int32_t kNoOutput = -9999;
    static constexpr uint32_t kTag = 0x56734678; // "VsFx"

    VsEffectSlots(int32_t slotCount, int32_t sendCount);
    virtual ~VsEffectSlots();

    // The "VsFx" section; both true on success.
    virtual bool restore(VstFileStream& stream);
    virtual bool save(VstFileStream& stream);

    // Takes over the caller's reference; null empties the slot. An index
    // outside the row does nothing (the reference stays with the caller).
    void setEffect(int32_t index, VsEffect* effect);
    void clear();
    int32_t updateActiveFlag();
    int32_t updateSendFlag();
    void setSendLevel(int32_t index, float level);
    void setAllActive(bool on);
    // Switches one slot's effect on or off while the audio thread may run it.
    void setActive(int32_t index, bool on);
    void setSampleRate(float rate, int32_t blockSize);

    // Audio thread. A buffer pair is two float pointers (they may be the same).
    void processAll(float** buffers, float** addTo, int32_t frames, double tempo, double songPosition);
    void processSlot(int32_t index, float** buffers, float** addTo, int32_t frames, double tempo, double songPosition);

    VsEffect* getEffect(int32_t index) const;
    int32_t getSlotCount() const { return slotCount.load(std::memory_order_relaxed); }
    int32_t getEffectCount() const { return effectCount.load(std::memory_order_relaxed); }
    int32_t getSendCount() const { return sendCount.load(std::memory_order_relaxed); }
    float getSendLevel(int32_t index) const;
    int32_t getOutput(int32_t index) const;
    void setOutput(int32_t index, int32_t bus);
    bool hasSendLevel() const { return sendFlag.load(std::memory_order_relaxed); }
    bool hasActiveEffect() const { return activeFlag.load(std::memory_order_relaxed); }
    int32_t getReserved() const { return reserved; }
    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }
    // True while the audio thread processes this row.
    bool isBusy() const { return (epoch.load(std::memory_order_acquire) & 1u) != 0; }

private:
    static constexpr uintptr_t kParked = 1;

    void beginAudio();
    void endAudio();
    // Returns once no block that started before the call still runs.
    void waitForAudio() const;
    // Puts a prepared effect into an empty slot.
    void install(int32_t index, VsEffect* effect);
    VsEffect* takeOut(int32_t index);
    static void addInto(float** buffers, float** addTo, int32_t frames);

    std::atomic<float> sendLevels[kMaxSlots] = {};
    std::atomic<int32_t> slotCount;
    // Counted on the editor thread; the audio thread asks it per block.
    std::atomic<int32_t> effectCount{0};
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    // Effect pointers; the low bit marks an effect handed to the editor for a while.
    std::atomic<uintptr_t> effects[kMaxSlots] = {};
    std::atomic<int32_t> outputs[kMaxSlots];
    std::atomic<int32_t> sendCount;
    int32_t reserved = 0;
    std::atomic<bool> sendFlag{false};
    std::atomic<bool> activeFlag{false};
    // Odd while the audio thread processes the row; it alone writes it.
    std::atomic<uint32_t> epoch{0};
};
