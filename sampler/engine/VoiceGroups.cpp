/*
 * Limits how many voices sound together in a group by fading one out when a new one goes over the
 * limit. Groups keep their voices in a list with the newest at the head, built from nodes that a
 * fixed pool lends out. A stolen voice stays listed and counted, but marked, until removeNode is
 * called, so a group may exceed its limit for a while.
 */
#include "sampler/engine/VoiceGroups.h"

#include "sampler/engine/Voice.h"

VoiceNodePool::VoiceNodePool()
{
    reset();
}

// Rebuilds every node, including any still linked into a group, so groups must not go on using
// their lists afterwards. Only the first kUsedNodes nodes are made available.
void VoiceNodePool::reset()
{
    for (int32_t i = 0; i < kNodes; ++i)
        nodes[i] = VoiceNode();
    for (int32_t i = 0; i < kUsedNodes; ++i)
        nodes[i].next = i + 1 < kUsedNodes ? &nodes[i + 1] : nullptr;
    freeNodes = &nodes[0];
}

VoiceNode* VoiceNodePool::takeNode()
{
    VoiceNode* node = freeNodes;
    if (!node)
        return nullptr;
    freeNodes = node->next;
    if (freeNodes)
        freeNodes->prev = nullptr;
    *node = VoiceNode();
    return node;
}

void VoiceNodePool::giveNode(VoiceNode* node)
{
    if (!node || node == freeNodes)
        return;
    node->voice = nullptr;
    node->group = nullptr;
    node->marked = false;
    node->prev = nullptr;
    node->next = freeNodes;
    if (freeNodes)
        freeNodes->prev = node;
    freeNodes = node;
}

int32_t VoiceNodePool::getFreeCount() const
{
    int32_t n = 0;
    for (const VoiceNode* node = freeNodes; node; node = node->next)
        ++n;
    return n;
}

VoiceGroup::VoiceGroup(VoiceNodePool* pool, int32_t limit) : pool(pool), limit(limit) {}

// Returns an unmarked node by the group's mode, or null when every voice is already marked. Modes
// that find no candidate fall through to the oldest unmarked node.
VoiceNode* VoiceGroup::chooseVictim() const
{
    if (mode == kQuietest) {
        // Starting from the oldest voice's level means another must be quieter to be chosen: from
        // the head, levels 0.5, 0.3 and 0.4 give 0.3.
        double threshold = tail ? tail->voice->level : 100000.0;
        VoiceNode* candidate = nullptr;
        // Strictly below: among equal levels the newer node wins.
        for (VoiceNode* node = head; node; node = node->next)
            if (!node->marked && node->voice->level < threshold) {
                candidate = node;
                threshold = node->voice->level;
            }
        if (candidate)
            return candidate;
    } else if (mode != kOldest) {
        int32_t lowCount = 0;
        double lowMin = 1000000.0, highMin = 1000000.0;
        VoiceNode* low = nullptr;
        VoiceNode* high = nullptr;
        for (VoiceNode* node = head; node; node = node->next) {
            if (node->marked)
                continue;
            const Voice* voice = node->voice;
            if (voice->key < pool->splitKey) {
                ++lowCount;
                if (voice->level < lowMin) {
                    lowMin = voice->level;
                    low = node;
                }
            } else if (voice->level < highMin) {
                highMin = voice->level;
                high = node;
            }
        }
        VoiceNode* chosen;
        // Protects up to splitCount voices below the split key. With a count of 2, low voices at
        // 0.2 and 0.3 and a high one at 0.5, the high one goes although it is louder; a third low
        // voice makes the 0.2 one go instead.
        if (lowMin > highMin)
            chosen = high;
        else if (lowCount > pool->splitCount)
            chosen = low;
        else
            chosen = high ? high : low;
        if (chosen)
            return chosen;
    }
    for (VoiceNode* node = tail; node; node = node->prev)
        if (!node->marked)
            return node;
    return nullptr;
}

VoiceNode* VoiceGroup::addVoice(Voice* voice)
{
    if (!voice || !pool)
        return nullptr;
    VoiceNode* node = pool->takeNode();
    if (!node)
        return nullptr;
    node->voice = voice;
    node->group = this;
    if (!head) {
        head = tail = node;
        count = 1;
        return node;
    }
    // One call steals at most one voice. The new node is linked in only afterwards, so it cannot
    // be its own victim.
    if (++count > limit) {
        overflowed = true;
        if (VoiceNode* chosen = chooseVictim()) {
            chosen->marked = true;
            // A voice that the allocator reused while it was still in the
            // group is the one being added: it is not told to fade. A voice
            // that refuses to fade stays marked until it leaves on its own.
            if (chosen->voice != voice)
                chosen->voice->steal();
        }
    }
    node->next = head;
    head->prev = node;
    head = node;
    return node;
}

void VoiceGroup::removeNode(VoiceNode* node)
{
    // Giving a node back clears its group, so removing it again does nothing.
    if (!node || node->group != this)
        return;
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail = node->prev;
    --count;
    pool->giveNode(node);
}

void VoiceGroup::clear()
{
    for (VoiceNode* node = head; node;) {
        // Read first, because giveNode relinks the node into the free list.
        VoiceNode* next = node->next;
        pool->giveNode(node);
        node = next;
    }
    head = tail = nullptr;
    count = 0;
}
