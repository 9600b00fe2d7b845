#pragma once
// One part of the sampler: its program, MIDI channel, key and velocity
// ranges, transpose, mute, and its key map, which lists for every key and
// velocity the zones that a note reaches with their crossfade weights.
//
// The map is read on the audio thread at every note event and rebuilt on
// the dispatcher thread. A rebuild fills a spare map and publishes it with
// one pointer swap; the old map is reused only after the audio thread has
// left every block that may have read it (AudioEpoch). Readers hold the map
// they took for the whole of their block.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "sampler/files/VstPlugObject.h"

class AudioEpoch;
class PatchTreeNode;
class VstSample;
class VstSamplesPool;

struct KeyMapCell
{
    VstSample* zone = nullptr;
    KeyMapCell* next = nullptr;
    float weight = 1.0f;
};

class VstKeyMap
{
public:
    static constexpr int32_t kEntries = 128 * 128;

    VstKeyMap();

    // Head cell of a key and velocity; null outside 0..127.
    const KeyMapCell* getCell(int32_t key, int32_t velocity) const { return lookup(cells.get(), key, velocity); }
    // Zones whose first play-if entry is the sustain-pedal-down test: listed
    // apart, without crossfades. Note events look up only the ordinary
    // cells, so these zones do not sound from a note.
    const KeyMapCell* getPedalCell(int32_t key, int32_t velocity) const
    {
        return lookup(pedalCells.get(), key, velocity);
    }
    // Every zone of the program, folders' before their parent's own, as host
    // automation walks them; and the zones a host's read asks in order: the
    // program's first own zone, then each folder's first own zone, depth first.
    const std::vector<VstSample*>& getZones() const { return zones; }
    const std::vector<VstSample*>& getReadingZones() const { return readingZones; }

private:
    friend class VstSamplerChannel;

    static const KeyMapCell* lookup(const KeyMapCell* table, int32_t key, int32_t velocity)
    {
        if (key < 0 || key > 127 || velocity < 0 || velocity > 127)
            return nullptr;
        return table ? &table[key * 128 + velocity] : &kNoZones;
    }
    // The cells behind the heads go; the tables stay for the next build.
    void clear();
    // A map without zones holds no tables: every entry reads as kNoZones.
    void releaseTables();
    // The tables a build fills; false when memory cannot be had.
    bool makeTables();
    // Lists the zones, in their order, in every entry of `table` they cover.
    void build(KeyMapCell* table, const std::vector<VstSample*>& zones);
    void buildLists(KeyMapCell* table, const std::vector<VstSample*>& zones);
    void scale(int32_t key, int32_t velocity, VstSample* zone, double factor);
    // Gives an entry of the ordinary table a list of its own before its weights change.
    bool ownList(int32_t entry);

    static const KeyMapCell kNoZones;

    // Made by the first build with zones (a channel that never plays a
    // program with zones holds none), written on the dispatcher thread only
    // while the map is not in force.
    std::unique_ptr<KeyMapCell[]> cells;
    std::unique_ptr<KeyMapCell[]> pedalCells;
    // Cells behind the heads. Entries whose lists end alike share their
    // tails, so a program of many overlapping zones needs cells per zone and
    // distinct list, not per zone and entry.
    std::deque<KeyMapCell> extra;
    std::vector<bool> ownTail; // entries of `cells` whose tail no other entry shares
    std::vector<VstSample*> zones;
    std::vector<VstSample*> readingZones;
};

class VstSamplerChannel : public VstPlugObject
{
    CM_DECLARE_CLASS(VstSamplerChannel, VstPlugObject)

public:
    // `epoch` is the audio thread's block bracket; null when no audio thread reads the map.
    VstSamplerChannel(int32_t partIndex, int32_t midiChannel, VstSamplesPool* pool, AudioEpoch* epoch = nullptr);
    ~VstSamplerChannel() override;

    // Dispatcher thread: a new program (null for none) and its map.
    void rebuild(PatchTreeNode* patch);
    void clearCells();
    // Dispatcher thread: the map is a cache of the program's zones; true when
    // a zone's range, root, trigger or crossfade, or the zones themselves,
    // differ from what the map in force was built from.
    bool isStale() const;

    // Audio thread, inside a block: the map in force.
    const VstKeyMap* getKeyMap() const { return current.load(std::memory_order_seq_cst); }
    const KeyMapCell* getCell(int32_t key, int32_t velocity) const { return getKeyMap()->getCell(key, velocity); }

    PatchTreeNode* getPatch() const { return patch.load(std::memory_order_acquire); }
    int32_t getPartIndex() const { return partIndex; }
    int32_t getMidiChannel() const { return midiChannel.load(std::memory_order_relaxed); }
    void setMidiChannel(int32_t channel) { midiChannel.store(int16_t(channel & 15), std::memory_order_relaxed); }
    void setKeyRange(int32_t low, int32_t high);
    void setVelocityRange(int32_t low, int32_t high);
    void setTranspose(int32_t semitones) { transpose.store(int16_t(semitones), std::memory_order_relaxed); }
    int32_t getTranspose() const { return transpose.load(std::memory_order_relaxed); }
    void setMuted(bool on) { muted.store(on, std::memory_order_relaxed); }
    bool isMuted() const { return muted.load(std::memory_order_relaxed); }

    // The key range is tested before the transposition.
    bool acceptKey(int32_t& key) const;
    bool acceptVelocity(int32_t velocity) const;

    // Zones played while recording, so that the audio of the others can be
    // unloaded. addUsedZone runs on the audio thread and never allocates: the
    // record is a fixed set. When it fills up, later zones go unrecorded and
    // unloadUnusedZones keeps every zone, since none can be known unused.
    void addUsedZone(VstSample* zone);
    int32_t countUsedZones() const { return usedCount.load(std::memory_order_relaxed); }
    bool isUsedZone(const VstSample* zone) const;
    // Dispatcher thread, while nothing is being recorded.
    void clearUsedZones();
    // Dispatcher thread: releases the audio of every zone of the program that
    // was not recorded (all of them when nothing was), taking each recorded
    // zone it meets out of the record. Always true.
    bool unloadUnusedZones();

    static constexpr int32_t kUsedZoneSlots = 8192;
    static constexpr int32_t kMaxUsedZones = kUsedZoneSlots * 3 / 4;

private:
    static constexpr int32_t kMaxDepth = 64;

    void publish(VstKeyMap* map);
    void fill(VstKeyMap& map, PatchTreeNode* node);
    void collect(PatchTreeNode* node, int32_t depth, std::vector<VstSample*>& zones, std::vector<VstSample*>& pedal);
    void collectReading(PatchTreeNode* node, int32_t depth, std::vector<VstSample*>& reading);
    void crossfades(VstKeyMap& map, PatchTreeNode* node, int32_t depth);
    void pairWeights(VstKeyMap& map, VstSample* p, VstSample* q);
    // A digest of everything a build reads off the zones.
    static uint64_t digestOf(PatchTreeNode* node);
    static void digest(PatchTreeNode* node, int32_t depth, uint64_t& hash);

    mutable std::mutex writerLock; // between dispatcher-side writers only
    uint64_t builtFrom = 0;        // digestOf the patch of the map in force, under writerLock
    bool cleared = false;          // emptied on purpose by clearCells, under writerLock
    VstKeyMap maps[2];
    std::atomic<VstKeyMap*> current;
    std::atomic<PatchTreeNode*> patch{nullptr};
    AudioEpoch* epoch;
    int16_t partIndex;
    std::atomic<int16_t> midiChannel;
    std::atomic<int16_t> transpose{0};
    std::atomic<int32_t> keyRange{127};      // low << 8 | high
    std::atomic<int32_t> velocityRange{127}; // low << 8 | high
    std::atomic<bool> muted{false};

    int32_t findUsedSlot(const VstSample* zone) const;
    std::unique_ptr<std::atomic<VstSample*>[]> usedSlots;
    std::atomic<int32_t> usedCount{0};  // zones in the record
    std::atomic<int32_t> usedFilled{0}; // slots taken, those of zones taken out included
    std::atomic<bool> usedOverflow{false};
};
