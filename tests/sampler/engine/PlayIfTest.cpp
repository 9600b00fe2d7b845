#include "sampler/engine/PlayIf.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct PlayIfFixture : ::testing::Test
{
    PlayIfFixture() : program(&root), pool(&root)
    {
        zone = pool.newSample(&program);
        program.zones.push_back(zone);
        for (int32_t i = 0; i < 4; ++i)
            zone->triggerCondition[i] = 0;
        for (int32_t i = 0; i < 3; ++i) {
            zone->triggerBoolean[i] = 0;
            zone->triggerController[i] = 0;
            zone->triggerLow[i] = 0.0f;
            zone->triggerHigh[i] = 1.0f;
        }
        zone->triggerLogic = 0;
        zone->triggerCondition[0] = 1;
        state.controllers = controllers;
        state.noteVelocities = velocities;
    }
    ~PlayIfFixture() override { pool.deleteSample(zone); }

    bool plays(int32_t event, bool sameKey = false)
    {
        return evaluatePlayIf(*zone, state, 60, event, sameKey, release);
    }

    TestNode root;
    TestNode program;
    SilentPool pool;
    VstSample* zone = nullptr;
    uint8_t controllers[128] = {};
    uint8_t velocities[128] = {};
    PlayIfPartState state;
    bool release = false;
};

} // namespace

TEST_F(PlayIfFixture, DefaultZonePlaysOnNoteOnOnly)
{
    EXPECT_TRUE(plays(kPlayIfNoteOn));
    EXPECT_FALSE(plays(kPlayIfNoteOff));
    zone->mute = 1;
    EXPECT_FALSE(plays(kPlayIfNoteOn));
}

TEST_F(PlayIfFixture, ReleaseZoneAndPedalConditions)
{
    zone->triggerCondition[0] = 2;
    EXPECT_FALSE(plays(kPlayIfNoteOn));
    EXPECT_TRUE(plays(kPlayIfNoteOff));

    // Note-on while the pedal is up.
    zone->triggerCondition[0] = 1;
    zone->triggerCondition[1] = 4;
    EXPECT_TRUE(plays(kPlayIfNoteOn));
    controllers[64] = 127;
    EXPECT_FALSE(plays(kPlayIfNoteOn));
    // Pedal down alone.
    zone->triggerCondition[0] = 3;
    zone->triggerCondition[1] = 0;
    EXPECT_TRUE(plays(kPlayIfNoteOn));
    controllers[64] = 0;
    EXPECT_FALSE(plays(kPlayIfNoteOn));
}

TEST_F(PlayIfFixture, EmptyFirstEntry)
{
    zone->triggerCondition[0] = 0;
    zone->triggerCondition[1] = 1;
    EXPECT_FALSE(plays(kPlayIfNoteOn)); // AND chain from a false start
    zone->triggerBoolean[0] = 1;
    EXPECT_TRUE(plays(kPlayIfNoteOn));
}

TEST_F(PlayIfFixture, RangeSources)
{
    struct Case
    {
        uint8_t source;
        float low, high;
        int32_t setting; // controller value, held key or key-switch value
        bool expected;
    } cases[] = {
        {1, 0.5f, 1.0f, 64, true},  {1, 0.5f, 1.0f, 63, false}, {1, 0.5f, 1.0f, 127, true},
        {121, 0.0f, 0.1f, 5, true}, {121, 0.0f, 0.1f, 40, false},
        {122, 24.0f / 127, 24.0f / 127, 24, true}, {122, 24.0f / 127, 24.0f / 127, 25, false},
        {124, 0.0f, 1.0f, 0, false},
    };
    zone->triggerCondition[0] = 5;
    for (const Case& c : cases) {
        for (uint8_t& v : controllers)
            v = 0;
        for (uint8_t& v : velocities)
            v = 0;
        state.keySwitchValue = -1;
        zone->triggerController[0] = c.source;
        zone->triggerLow[0] = c.low;
        zone->triggerHigh[0] = c.high;
        if (c.source <= 120)
            controllers[c.source] = uint8_t(c.setting);
        else if (c.source == 121)
            velocities[c.setting] = 100;
        else
            state.keySwitchValue = c.setting;
        EXPECT_EQ(plays(kPlayIfNoteOn), c.expected) << int(c.source) << " " << c.setting;
    }
}

TEST_F(PlayIfFixture, SameKeySounding)
{
    zone->triggerCondition[0] = 5;
    zone->triggerController[0] = 123;
    zone->triggerLow[0] = 0.5f;
    EXPECT_TRUE(plays(kPlayIfNoteOn, true));
    EXPECT_TRUE(release);
    EXPECT_FALSE(plays(kPlayIfNoteOn, false));
    EXPECT_FALSE(release);
    zone->triggerLow[0] = 0.0f;
    EXPECT_FALSE(plays(kPlayIfNoteOn, true));
    EXPECT_FALSE(release);
    EXPECT_TRUE(plays(kPlayIfNoteOn, false));
}

TEST_F(PlayIfFixture, Groupings)
{
    // e0 note-on, e1 note-off, e2 pedal down, e3 pedal up; pedal up, note-on event.
    zone->triggerCondition[0] = 1;
    zone->triggerCondition[1] = 2;
    zone->triggerCondition[2] = 3;
    zone->triggerCondition[3] = 4;
    struct Case
    {
        uint8_t logic, b0, b1, b2;
        bool expected;
    } cases[] = {
        {0, 1, 0, 1, true},  // ((T or F) and F) or T
        {0, 0, 1, 0, false}, // ((T and F) or F) and T
        {1, 2, 1, 0, false}, // ((F or F) and not T) and T
        {2, 1, 0, 1, true},  // T or ((F and F) or T)
        {3, 0, 1, 1, true},  // T and (F or (F or T))
        {4, 0, 2, 0, false}, // (e2 and e3) and (e1 and e0): B1 = AND NOT acts as AND
        {4, 1, 1, 0, true},  // (F and T) or (F or T)
        {7, 0, 0, 0, false}, // stored logic above 4: grouping 0
    };
    for (const Case& c : cases) {
        zone->triggerLogic = c.logic;
        zone->triggerBoolean[0] = c.b0;
        zone->triggerBoolean[1] = c.b1;
        zone->triggerBoolean[2] = c.b2;
        EXPECT_EQ(plays(kPlayIfNoteOn), c.expected) << int(c.logic) << int(c.b0) << int(c.b1) << int(c.b2);
    }
    // Empty entries above grouping 4 are false even where AND would make them neutral.
    zone->triggerCondition[1] = zone->triggerCondition[2] = zone->triggerCondition[3] = 0;
    zone->triggerBoolean[0] = zone->triggerBoolean[1] = zone->triggerBoolean[2] = 0;
    zone->triggerLogic = 0;
    EXPECT_TRUE(plays(kPlayIfNoteOn));
    zone->triggerLogic = 9;
    EXPECT_FALSE(plays(kPlayIfNoteOn));
}

TEST_F(PlayIfFixture, AnEmptyEntryTakesTheNeutralValueOfItsJoiningOperator)
{
    // Which operator joins entries 1..3 under each grouping; an empty entry
    // joined by OR is false, by AND or AND NOT true.
    const int32_t joining[5][3] = {{0, 1, 2}, {1, 1, 2}, {1, 1, 2}, {1, 2, 2}, {0, 2, 2}};
    // Entry types that are constantly true and false for a note-on.
    const uint8_t kTrue = 1, kFalse = 2;
    for (uint8_t logic = 0; logic < 5; ++logic)
        for (int32_t empty = 1; empty < 4; ++empty)
            for (int32_t ops = 0; ops < 27; ++ops)
                for (int32_t others = 0; others < 8; ++others) {
                    const uint8_t b[3] = {uint8_t(ops % 3), uint8_t(ops / 3 % 3), uint8_t(ops / 9)};
                    zone->triggerLogic = logic;
                    for (int32_t i = 0; i < 3; ++i)
                        zone->triggerBoolean[i] = b[i];
                    for (int32_t i = 0, bit = 0; i < 4; ++i)
                        if (i != empty)
                            zone->triggerCondition[i] = (others >> bit++) & 1 ? kTrue : kFalse;
                    const bool neutral = b[joining[logic][empty - 1]] != 1;
                    zone->triggerCondition[empty] = neutral ? kTrue : kFalse;
                    const bool expected = plays(kPlayIfNoteOn);
                    zone->triggerCondition[empty] = 0;
                    EXPECT_EQ(plays(kPlayIfNoteOn), expected)
                        << "grouping " << int(logic) << ", empty entry " << empty << ", operators " << int(b[0])
                        << int(b[1]) << int(b[2]) << ", others " << others;
                }
}
