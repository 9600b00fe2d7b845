/*
 * Hangs zones on a small tree of nodes, has a channel rebuild its key map from the program node,
 * and reads the cell lists back as pairs of zone and weight. The map is derived from the zones
 * during that call, so the tests change zones first, rebuild, and then look. The later tests turn
 * to the channel itself: which keys and velocities it accepts, and how its record of played zones
 * decides what gets unloaded.
 */
#include "sampler/engine/VstSamplerChannel.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct KeyMapFixture : ::testing::Test
{
    KeyMapFixture() : program(&root), child(&program), pool(&root) {}
    ~KeyMapFixture() override
    {
        // This body runs before the members are destroyed, so the pool and the nodes still exist
        // when the zones go back.
        for (VstSample* z : made)
            pool.deleteSample(z);
    }

    // Hangs a zone on the node but does not rebuild, so the part lists it after the next rebuild.
    // The extra entry in made lets a test erase a zone from its node and still have it deleted at
    // the end.
    VstSample* zone(TestNode& node, int32_t keyLow, int32_t keyHigh, int32_t velLow = 0, int32_t velHigh = 127)
    {
        VstSample* z = pool.newSample(&node);
        z->keyLow = keyLow;
        z->keyHigh = keyHigh;
        z->velocityLow = velLow;
        z->velocityHigh = velHigh;
        node.zones.push_back(z);
        made.push_back(z);
        return z;
    }

    // The zones and weights of one cell, in list order.
    std::vector<std::pair<VstSample*, float>> list(int32_t key, int32_t velocity)
    {
        std::vector<std::pair<VstSample*, float>> out;
        // Two ends are possible: a null cell for a key or velocity out of range, and a cell
        // without a zone, which is how an empty head cell looks.
        for (const KeyMapCell* c = part.getCell(key, velocity); c && c->zone; c = c->next)
            out.emplace_back(c->zone, c->weight);
        return out;
    }

    float weight(int32_t key, VstSample* z, int32_t velocity = 64)
    {
        for (auto& [cellZone, w] : list(key, velocity))
            if (cellZone == z)
                return w;
        // Minus one means the zone is not listed in the cell. That differs from 0.0, the weight of
        // a zone that is listed but wholly faded out.
        return -1.0f;
    }

    TestNode root;
    TestNode program;
    TestNode child;
    SilentPool pool;
    std::vector<VstSample*> made;
    VstSamplerChannel part{0, 0, nullptr};
};

} // namespace

TEST_F(KeyMapFixture, ZonesListedInFillOrderChildrenFirst)
{
    VstSample* a = zone(program, 40, 60);
    VstSample* b = zone(child, 40, 60);
    VstSample* c = zone(program, 50, 200, 10, 20); // range beyond the keys is limited
    VstSample* empty = zone(program, 70, 65);
    part.rebuild(&program);
    using L = std::vector<std::pair<VstSample*, float>>;
    EXPECT_EQ(list(45, 64), (L{{b, 1.0f}, {a, 1.0f}}));
    // The child's zone b comes first although a was made before it. Velocity 15 lies in c's range
    // of 10 to 20, so c joins here but not at velocity 64 above.
    EXPECT_EQ(list(55, 15), (L{{b, 1.0f}, {a, 1.0f}, {c, 1.0f}}));
    EXPECT_EQ(list(127, 10), (L{{c, 1.0f}}));
    // Key 67 lies between the swapped bounds 70 and 65 of the last zone, which therefore covers no
    // key.
    EXPECT_TRUE(list(67, 64).empty());
    (void)empty;
    // Outside 0 to 127 the answer is a null pointer, not a cell without a zone.
    EXPECT_EQ(part.getCell(128, 0), nullptr);
    EXPECT_EQ(part.getCell(0, -1), nullptr);
    // A rebuild with fewer zones leaves no stale entries behind; no program empties the map.
    program.zones.erase(program.zones.begin());
    // The erased entry is a, the first in program; b hangs on the child and stays.
    part.rebuild(&program);
    EXPECT_EQ(list(45, 64), (L{{b, 1.0f}}));
    part.rebuild(nullptr);
    EXPECT_TRUE(list(45, 64).empty());
    EXPECT_EQ(part.getPatch(), nullptr);
}

// A part whose program has no zones holds no map tables; every key and
// velocity still answers a cell without zones, before any build and after
// the zones went, and a program with zones again lists them.
TEST_F(KeyMapFixture, PartsWithoutZonesAnswerEveryKeyWithNoZone)
{
    // Looks at both tables, at velocities 0, 9, 18 and so on up to 126. A null cell fails the
    // check just as a listed zone does: callers may rely on a head cell for valid keys.
    const auto everyCellEmpty = [this] {
        for (int32_t key = 0; key < 128; ++key)
            for (int32_t velocity = 0; velocity < 128; velocity += 9) {
                const KeyMapCell* cell = part.getCell(key, velocity);
                const KeyMapCell* pedal = part.getKeyMap()->getPedalCell(key, velocity);
                if (!cell || cell->zone || !pedal || pedal->zone)
                    return false;
            }
        return true;
    };
    EXPECT_TRUE(everyCellEmpty()) << "never built";
    part.rebuild(&program);
    EXPECT_TRUE(everyCellEmpty()) << "a program without zones";
    VstSample* a = zone(program, 0, 127);
    part.rebuild(&program);
    EXPECT_EQ(list(64, 64).size(), 1u);
    program.zones.clear();
    part.rebuild(&program);
    EXPECT_TRUE(everyCellEmpty()) << "its zones gone";
    program.zones.push_back(a);
    part.rebuild(&program);
    // Rebuilds alternate between two maps, so one build would leave the other map unproved.
    part.rebuild(&program);
    EXPECT_EQ(list(0, 127).size(), 1u) << "both maps of the part built again";
}

TEST_F(KeyMapFixture, PedalDownZonesAreListedApart)
{
    VstSample* normal = zone(program, 40, 60);
    VstSample* pedal = zone(program, 40, 60);
    // Condition 3 in the first entry moves the zone to the pedal table; it must not show up in the
    // normal list as well.
    pedal->triggerCondition[0] = 3;
    part.rebuild(&program);
    EXPECT_EQ(list(50, 64).size(), 1u);
    EXPECT_EQ(list(50, 64)[0].first, normal);
    const KeyMapCell* cell = part.getKeyMap()->getPedalCell(50, 64);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->zone, pedal);
}

TEST_F(KeyMapFixture, LinearKeyCrossfade)
{
    VstSample* a = zone(program, 40, 60);
    VstSample* b = zone(program, 55, 80);
    a->setKeyCrossfadeRange(55, 60);
    part.rebuild(&program);
    // The range 55 to 60 holds n = 6 keys, and step i gives a the weight (5 - i) / 6. Key 55 thus
    // starts at 5/6, not 1, and key 60 ends at 0 with a still listed; b gets the rest, so the pair
    // sums to 1.
    const float aw[] = {5 / 6.0f, 4 / 6.0f, 3 / 6.0f, 2 / 6.0f, 1 / 6.0f, 0.0f};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(weight(55 + i, a), aw[i], 1e-6) << i;
        EXPECT_NEAR(weight(55 + i, b), 1.0f - aw[i], 1e-6) << i;
    }
    EXPECT_EQ(weight(54, a), 1.0f);
    EXPECT_EQ(weight(61, b), 1.0f);
}

TEST_F(KeyMapFixture, TriangleCrossfadeOfAnInnerZone)
{
    VstSample* a = zone(program, 40, 70);
    VstSample* b = zone(program, 50, 54);
    a->setKeyCrossfadeRange(50, 54);
    part.rebuild(&program);
    // Here b lies wholly inside a, so it must fade in and out again within 5 keys. It peaks at the
    // middle key 52, where a drops to 0, and at key 50 the split is 1/3 to 2/3.
    const float inner[] = {1 / 3.0f, 2 / 3.0f, 1.0f, 2 / 3.0f, 1 / 3.0f};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(weight(50 + i, b), inner[i], 1e-6) << i;
        EXPECT_NEAR(weight(50 + i, a), 1.0f - inner[i], 1e-6) << i;
    }
}

TEST_F(KeyMapFixture, VelocityCrossfadeAndUnpairedZones)
{
    VstSample* soft = zone(program, 60, 60, 0, 63);
    VstSample* loud = zone(program, 60, 60, 60, 127);
    soft->setVelocityCrossfadeRange(60, 63);
    VstSample* lonely = zone(child, 60, 60);
    lonely->setKeyCrossfadeRange(60, 61); // crossfade bit, but nothing to pair with in its node
    part.rebuild(&program);
    // n = 4 velocities: 3/4, 1/2, 1/4, 0 and the complement.
    EXPECT_NEAR(weight(60, soft, 60), 0.75f, 1e-6);
    EXPECT_NEAR(weight(60, loud, 61), 0.5f, 1e-6);
    EXPECT_NEAR(weight(60, soft, 63), 0.0f, 1e-6);
    EXPECT_EQ(weight(60, soft, 10), 1.0f);
    // The lonely zone overlaps soft and loud, but they hang on another node, so it keeps its full
    // weight inside its own crossfade range.
    EXPECT_EQ(weight(60, lonely, 62), 1.0f);
}

TEST(VstSamplerChannelTest, AcceptKeyAndVelocity)
{
    VstSamplerChannel part(3, 2, nullptr);
    struct Case
    {
        int32_t low, high, transpose, key;
        bool accepted;
        int32_t result;
    } cases[] = {{0, 127, 12, 120, true, 127}, {0, 60, -12, 61, false, 61}, {0, 60, -12, 60, true, 48},
                 {0, 127, 0, 0, true, 0}};
    // The range is tested against the incoming key, before transposing: 61 is refused by 0 to 60
    // although 61 - 12 = 49 would fit, and a refused key is left unchanged. An accepted key is
    // transposed in place and limited, so 120 + 12 = 132 becomes 127.
    for (const Case& c : cases) {
        part.setKeyRange(c.low, c.high);
        part.setTranspose(c.transpose);
        int32_t key = c.key;
        EXPECT_EQ(part.acceptKey(key), c.accepted) << c.key;
        EXPECT_EQ(key, c.result) << c.key;
    }
    part.setVelocityRange(10, 100);
    EXPECT_TRUE(part.acceptVelocity(10));
    EXPECT_FALSE(part.acceptVelocity(101));
    // Key 64 and velocity 64 lie inside the ranges set by now, so the refusals below come from
    // muting alone.
    part.setMuted(true);
    int32_t key = 64;
    EXPECT_FALSE(part.acceptKey(key));
    EXPECT_FALSE(part.acceptVelocity(64));
    EXPECT_EQ(part.getPartIndex(), 3);
    EXPECT_EQ(part.getMidiChannel(), 2);
}

TEST_F(KeyMapFixture, UsedZonesAreRecordedOnceAndTheOthersUnloaded)
{
    VstSample* a = zone(program, 0, 127);
    VstSample* b = zone(child, 0, 127);
    VstSample* c = zone(program, 0, 127);
    // Belongs to the root and not to the program, so the unloading pass does not take it out of
    // the record.
    VstSample* elsewhere = pool.newSample(&root);
    made.push_back(elsewhere);
    part.rebuild(&program);

    struct Case
    {
        const char* name;
        std::vector<VstSample*> played;
        std::vector<VstSample*> keptLoaded;
        int32_t leftRecorded; // zones of other programs stay in the record
    } cases[] = {
        {"nothing played unloads every zone", {}, {}, 0},
        {"played zones keep their audio", {a, nullptr, a, b}, {a, b}, 0},
        {"a zone of another program stays recorded", {c, elsewhere}, {c}, 1},
    };
    for (const Case& t : cases) {
        // Marks the zones as loaded by hand, as no audio file is needed to see which ones get
        // unloaded.
        for (VstSample* z : {a, b, c}) {
            z->loaded = 1;
            z->state |= VstSample::kStateWanted;
        }
        part.clearUsedZones();
        for (VstSample* z : t.played)
            part.addUsedZone(z);
        // Null and repeated zones do not count: a, null, a, b makes 2.
        EXPECT_EQ(part.countUsedZones(), int32_t(t.keptLoaded.size()) + t.leftRecorded) << t.name;
        // True in each case, as each leaves at least one of the three zones unplayed.
        EXPECT_TRUE(part.unloadUnusedZones()) << t.name;
        for (VstSample* z : {a, b, c}) {
            const bool kept = std::find(t.keptLoaded.begin(), t.keptLoaded.end(), z) != t.keptLoaded.end();
            EXPECT_EQ(z->loaded != 0, kept) << t.name;
            EXPECT_FALSE(part.isUsedZone(z)) << t.name << ": taken out of the record";
        }
        EXPECT_EQ(part.countUsedZones(), t.leftRecorded) << t.name;
    }
    // Played again after being taken out, a zone is recorded again.
    part.addUsedZone(a);
    EXPECT_TRUE(part.isUsedZone(a));
}

TEST(VstSamplerChannelTest, AFullUsedZoneRecordUnloadsNothing)
{
    TestNode root;
    TestNode program(&root);
    SilentPool pool(&root);
    VstSample* z = pool.newSample(&program);
    program.zones.push_back(z);
    z->loaded = 1;
    VstSamplerChannel part(0, 0, nullptr);
    part.rebuild(&program);
    // Stand-ins for zones of another program; never dereferenced.
    std::vector<char> others(VstSamplerChannel::kMaxUsedZones + 1);
    for (char& other : others)
        part.addUsedZone(reinterpret_cast<VstSample*>(&other));
    // One more address than fits was offered; the count stops at the limit and z itself was never
    // recorded.
    EXPECT_EQ(part.countUsedZones(), VstSamplerChannel::kMaxUsedZones);
    part.unloadUnusedZones();
    EXPECT_EQ(z->loaded, 1) << "an incomplete record cannot tell which zones went unplayed";
    // Clearing makes the record complete again, if empty, so z now counts as unplayed and is
    // unloaded.
    part.clearUsedZones();
    part.unloadUnusedZones();
    EXPECT_EQ(z->loaded, 0);
    pool.deleteSample(z);
}
