#pragma once
// Voice groups: besides the allocator's polyphony, each program limits the
// voices of each of its 16 groups. A starting voice joins its zone's group;
// when the group then holds more voices than its limit, one of them is told
// to fade out. The list nodes come from one fixed pool shared by every group
// of every program, so joining and leaving never allocate.
//
// addVoice and removeNode run on the audio thread; the constructors, clear
// and reset run elsewhere while no block renders.

#include <cstdint>

class Voice;
class VoiceGroup;

struct VoiceNode
{
    Voice* voice = nullptr;
    VoiceNode* next = nullptr;
    VoiceNode* prev = nullptr;
    // The voice has been told to fade out for this group.
    bool marked = false;
    // The group that holds the node; null while it is free.
    VoiceGroup* group = nullptr;
};

class VoiceNodePool
{
public:
    static constexpr int32_t kNodes = 514;
    static constexpr int32_t kUsedNodes = 512;

    VoiceNodePool();
    VoiceNodePool(const VoiceNodePool&) = delete;
    VoiceNodePool& operator=(const VoiceNodePool&) = delete;

    // Every node free again, in order; the groups must be empty.
    void reset();
    // The first free node with its links and mark cleared; null when none is left.
    VoiceNode* takeNode();
    void giveNode(VoiceNode* node);
    int32_t getFreeCount() const;

    VoiceNode nodes[kNodes];
    VoiceNode* freeNodes = nullptr;
    int16_t splitKey = 60;
    int16_t splitCount = 3;
};

class VoiceGroup
{
public:
    enum Mode : int32_t
    {
        kOldest = 0,
        kQuietest = 1,
        kSplit = 2,
    };

    VoiceGroup(VoiceNodePool* pool, int32_t limit);
    VoiceGroup(const VoiceGroup&) = delete;
    VoiceGroup& operator=(const VoiceGroup&) = delete;

    // The node that the voice keeps to leave the group, or null when the
    // pool is exhausted (the voice then plays on without the group's limit).
    VoiceNode* addVoice(Voice* voice);
    // Ignores a null node and a node that this group does not hold.
    void removeNode(VoiceNode* node);
    // Every node back to the pool.
    void clear();

    VoiceNodePool* getPool() const { return pool; }
    VoiceNode* getHead() const { return head; }
    VoiceNode* getTail() const { return tail; }
    int32_t getLimit() const { return limit; }
    void setLimit(int32_t value) { limit = value; }
    int32_t getCount() const { return count; }
    int32_t getMode() const { return mode; }
    void setMode(int32_t value) { mode = value; }
    bool hasOverflowed() const { return overflowed; }

private:
    VoiceNode* chooseVictim() const;

    VoiceNodePool* pool;
    VoiceNode* head = nullptr; // newest
    VoiceNode* tail = nullptr; // oldest
    int32_t limit;
    int32_t count = 0;
    int32_t mode = kOldest;
    bool overflowed = false;
};
