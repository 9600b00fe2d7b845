// Voice groups: the per-program limit, its stealing choices and the shared node pool.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "VoicerTestSupport.h"
#include "sampler/engine/VoiceGroups.h"

namespace {

// The vector owns the voices through unique_ptr, so the raw pointers handed to a group stay valid
// while the vector grows. Both members outlive the groups, which are locals of each test body and
// take their nodes from this pool.
class VoiceGroupTest : public ::testing::Test
{
protected:
    // The fixture keeps ownership; callers get a borrowed pointer that lasts until the end of the
    // test. The key is narrowed to uint8_t, so it must lie within 0 to 255.
    RecordingVoice* voice(double level, int key = 60)
    {
        voices.push_back(std::make_unique<RecordingVoice>());
        voices.back()->level = level;
        voices.back()->key = uint8_t(key);
        return voices.back().get();
    }

    VoiceNodePool pool;
    std::vector<std::unique_ptr<RecordingVoice>> voices;
};

} // namespace

TEST_F(VoiceGroupTest, QuietestModeAtLimitTwo)
{
    struct
    {
        const char* name;
        double first, second;
        int stolen; // 0 first, 1 second
    } cases[] = {
        {"the newer is strictly quieter", 0.8, 0.3, 1},
        {"equal levels: the oldest", 0.5, 0.5, 0},
        {"the newer is louder: the older", 0.3, 0.8, 0},
    };
    for (auto c : cases) {
        // A new group for each case, but all three share the fixture's pool, so nodes kept by one
        // case would be missing from the next.
        VoiceGroup group(&pool, 2);
        group.setMode(VoiceGroup::kQuietest);
        RecordingVoice* a = voice(c.first);
        RecordingVoice* b = voice(c.second);
        group.addVoice(a);
        group.addVoice(b);
        EXPECT_FALSE(group.hasOverflowed());
        RecordingVoice* third = voice(0.9);
        group.addVoice(third);
        EXPECT_TRUE(group.hasOverflowed()) << c.name;
        EXPECT_EQ(a->steals, c.stolen == 0 ? 1 : 0) << c.name;
        EXPECT_EQ(b->steals, c.stolen == 1 ? 1 : 0) << c.name;
        // The stolen voice is only marked and keeps its node while it fades, so the count is 3
        // although the limit is 2.
        EXPECT_EQ(group.getCount(), 3);

        // A fourth voice while the marked one still fades marks one of the
        // two unmarked voices already there, never the voice being added.
        RecordingVoice* fourth = voice(0.0);
        group.addVoice(fourth);
        EXPECT_EQ(fourth->steals, 0) << c.name;
        // One steal came from adding the third voice and one from the fourth. With at most one
        // each for a and b, this shows that a voice already marked is not picked again.
        EXPECT_EQ(a->steals + b->steals + third->steals, 2) << c.name;
        EXPECT_LE(a->steals, 1);
        EXPECT_LE(b->steals, 1);
        group.clear();
    }
    EXPECT_EQ(pool.getFreeCount(), VoiceNodePool::kUsedNodes);
}

// The oldest voice sits at the tail and wins a tie, as the equal-levels case above shows. Among
// the voices in front of it a tie goes to the newer one: with 0.9 at the tail and two voices at
// 0.2, the later 0.2 is marked.
TEST_F(VoiceGroupTest, QuietestTieBelowTheTailMarksTheNewer)
{
    VoiceGroup group(&pool, 3);
    group.setMode(VoiceGroup::kQuietest);
    RecordingVoice* tail = voice(0.9);
    RecordingVoice* older = voice(0.2);
    RecordingVoice* newer = voice(0.2);
    group.addVoice(tail);
    group.addVoice(older);
    group.addVoice(newer);
    group.addVoice(voice(1.0));
    EXPECT_EQ(newer->steals, 1);
    EXPECT_EQ(older->steals, 0);
    EXPECT_EQ(tail->steals, 0);
}

TEST_F(VoiceGroupTest, OldestAndSplitModes)
{
    // No mode is set, so this checks the default. The first voice has level 0.1 and the others
    // 0.0, so a choice by level would not pick it; only its age does.
    VoiceGroup oldest(&pool, 2);
    RecordingVoice* first = voice(0.1);
    oldest.addVoice(first);
    oldest.addVoice(voice(0.0));
    oldest.addVoice(voice(0.0));
    EXPECT_EQ(first->steals, 1);

    VoiceGroup split(&pool, 4);
    split.setMode(VoiceGroup::kSplit);
    std::vector<RecordingVoice*> low;
    for (double level : {0.5, 0.4, 0.6, 0.7})
        low.push_back(voice(level, 40));
    RecordingVoice* high = voice(0.9, 72);
    for (RecordingVoice* v : low)
        split.addVoice(v);
    // The four low voices just fill the limit, so this fifth voice is the one that forces a steal.
    split.addVoice(high);
    EXPECT_EQ(low[1]->steals, 1) << "four low voices: the quietest low one, though a high one is louder";
    EXPECT_EQ(high->steals, 0);
}

TEST_F(VoiceGroupTest, AReusedVoiceBeingAddedIsNotToldToFade)
{
    VoiceGroup group(&pool, 1);
    RecordingVoice* v = voice(0.5);
    group.addVoice(v);
    // The allocator took the voice over while it was still in the group.
    VoiceNode* again = group.addVoice(v);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(v->steals, 0);
    // The tail is the node of the first add. It is marked to make room, but its voice gets no
    // steal call, since that would fade out the note just starting.
    EXPECT_TRUE(group.getTail()->marked);
}

TEST_F(VoiceGroupTest, AnExhaustedPoolLeavesTheVoiceUntracked)
{
    // The limit has to exceed kUsedNodes, otherwise filling the pool would mark voices and the
    // check for zero steals below would fail.
    VoiceGroup big(&pool, 1000);
    for (int i = 0; i < VoiceNodePool::kUsedNodes; ++i)
        ASSERT_NE(big.addVoice(voice(0.5)), nullptr);
    // With a limit of 0 a tracked voice would overflow the group at once. With no node to be had,
    // nothing is added and nobody is marked.
    VoiceGroup small(&pool, 0);
    RecordingVoice* v = voice(0.5);
    EXPECT_EQ(small.addVoice(v), nullptr);
    EXPECT_EQ(small.getCount(), 0);
    for (auto& each : voices)
        EXPECT_EQ(each->steals, 0);
    big.clear();
    pool.reset();
    EXPECT_EQ(pool.getFreeCount(), VoiceNodePool::kUsedNodes);
}

TEST_F(VoiceGroupTest, RemovingNodes)
{
    VoiceGroup group(&pool, 4);
    VoiceGroup other(&pool, 4);
    VoiceNode* only = group.addVoice(voice(0.5));
    other.removeNode(only);
    EXPECT_EQ(group.getCount(), 1) << "a node of another group is ignored";
    group.removeNode(only);
    EXPECT_EQ(group.getCount(), 0);
    EXPECT_EQ(group.getHead(), nullptr);
    EXPECT_EQ(group.getTail(), nullptr);
    group.removeNode(only);
    group.removeNode(nullptr);
    EXPECT_EQ(group.getCount(), 0);
    EXPECT_EQ(pool.getFreeCount(), VoiceNodePool::kUsedNodes) << "removing twice gives the node back once";

    VoiceNode* a = group.addVoice(voice(0.5));
    VoiceNode* b = group.addVoice(voice(0.5));
    VoiceNode* c = group.addVoice(voice(0.5));
    // New nodes go in at the head, so the list reads c, b, a, and next leads to older voices.
    // Taking out the middle node must join c and a in both directions.
    group.removeNode(b);
    EXPECT_EQ(group.getHead(), c);
    EXPECT_EQ(group.getTail(), a);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->prev, c);
    group.removeNode(a);
    EXPECT_EQ(group.getTail(), c);
    EXPECT_EQ(group.getCount(), 1);
}
