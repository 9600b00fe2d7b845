/*
 * Runs the passes that reshape a program's tree, one at a time, on trees built by hand. Each case
 * has its own bank, calls a pass on the program and compares the tree, written as text by shape(),
 * along with the values left on its zones. An import chains several of them: stereo voices are
 * split, empty nodes pruned, then the tree is flattened and regrouped by condition.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfVoice.h"

namespace {

// The zone is unnamed and belongs to its parent, so the bank's end cleans it up.
UsfProg* zoneWithKeys(UsfProg* parent, int low, int high)
{
    UsfProg* z = parent->newChild(nullptr);
    z->setKeyRange(low, high);
    return z;
}

// Only the length differs between callers; the stereo test relies on it.
UsfSamp* mono(UsfFolder* folder, const char* name, uint32_t length)
{
    UsfSamp* s = folder->newSample(name);
    s->channels = 1;
    s->sampleRate = 44100;
    s->setRange(length, 0, 0);
    return s;
}

// The tree as text: names (or "-"), children in brackets.
std::string shape(const UsfNode* node)
{
    std::string text = node->getName() ? node->getName() : "-";
    if (node->getFirstChild()) {
        text += "[";
        // Recurses depth first and puts a comma between siblings but not after the last, as in
        // "P[G[A],B]".
        for (UsfNode* c = node->getFirstChild(); c; c = c->getNext())
            text += shape(c) + (c->getNext() ? "," : "");
        text += "]";
    }
    return text;
}

// Returns the range as the zone plays it, limited by its ancestors, in a form EXPECT_EQ can
// compare at once.
std::pair<int, int> keys(UsfProg* p)
{
    int32_t low, high;
    p->getKeyRange(low, high);
    return {low, high};
}

} // namespace

TEST(UsfProgTree, KeyRangeCompletion)
{
    // Zones 36-47 and 48-72 span 36-72, which is stored on the program. A span of the full
    // keyboard is not stored, a range the program already has is kept, and no zones leave the
    // default.
    const struct
    {
        std::vector<std::pair<int, int>> zones;
        bool ownRange;
        std::pair<int, int> result;
        bool set;
    } cases[] = {
        {{{36, 47}, {48, 72}}, false, {36, 72}, true},
        {{{0, 127}}, false, {0, 127}, false},
        {{{36, 47}}, true, {24, 96}, true},
        {{}, false, {0, 127}, false},
    };
    for (const auto& c : cases) {
        UsfBank bank;
        UsfProg* p = bank.newProgram("P");
        if (c.ownRange)
            p->setKeyRange(24, 96);
        UsfProg* layer = p->newChild("L");
        for (auto [low, high] : c.zones)
            zoneWithKeys(layer, low, high);
        // The comma keeps both steps under the one `if`. Unlinking comes first so that the program
        // doesn't keep a pointer to the deleted layer.
        if (c.zones.empty())
            layer->unlink(), delete layer;
        p->fillKeyRange();
        EXPECT_EQ(keys(p), c.result);
        EXPECT_EQ(p->hasParameter(kUsfKeyRange), c.set);
    }
}

TEST(UsfProgTree, KeyFadesFromOverlaps)
{
    // The fade is the distance between the overlapping ends: 0-64 and 60-127 give 64 - 60 = 4.
    // Ranges that merely touch, or where one lies inside the other, get none. In the last row 100
    // - 20 = 80 is cut to 10.
    const struct
    {
        std::pair<int, int> a, b;
        int aOut, bIn;
    } cases[] = {
        {{0, 64}, {60, 127}, 4, 4},
        {{0, 59}, {60, 127}, 0, 0},
        {{0, 127}, {40, 60}, 0, 0},
        {{0, 100}, {20, 127}, 10, 10}, // limited by the maxima
    };
    for (const auto& c : cases) {
        UsfBank bank;
        UsfProg* p = bank.newProgram("P");
        UsfProg* a = zoneWithKeys(p, c.a.first, c.a.second);
        UsfProg* b = zoneWithKeys(p, c.b.first, c.b.second);
        p->computeKeyFades(10, 10);
        int32_t in = 0, out = 0;
        // The return value tells whether the zone has a fade at all.
        EXPECT_EQ(a->getKeyFade(in, out), c.aOut != 0);
        EXPECT_EQ(out, c.aOut);
        in = out = 0;
        EXPECT_EQ(b->getKeyFade(in, out), c.bIn != 0);
        EXPECT_EQ(in, c.bIn);
    }
}

TEST(UsfProgTree, FlattenCarriesInheritedValuesOnce)
{
    UsfBank bank;
    UsfProg* p = bank.newProgram("P");
    p->setTune(5); // the program's own values stay with it
    UsfProg* layer = p->newChild("Layer");
    layer->setTune(100);
    layer->setKeyRange(36, 72);
    UsfProg* group = layer->newChild("Group");
    group->setPan(-0.5f);
    group->setVolume(0.5f);
    group->setTune(20);
    group->addReleaseDimension(1);
    UsfProg* zone = group->newChild("Zone");
    zone->setVolume(0.5f);
    zone->setTune(3);
    zone->setKeyRange(60, 96);
    UsfProg* plain = p->newChild("Plain");

    p->flatten();
    // Layer and Group disappear and Zone moves up into their place, still ahead of Plain.
    EXPECT_EQ(shape(p), "P[Zone,Plain]");
    EXPECT_FLOAT_EQ(zone->getPan(), -0.5f);
    // Volumes multiply, 0.5 * 0.5, while the pan is taken over because the zone had none.
    EXPECT_FLOAT_EQ(zone->getVolume(), 0.25f);
    EXPECT_EQ(zone->tuneCents, 123); // 3 + 20 + 100, each ancestor once
    // The program stays above the zone, so its 5 is added on reading: 123 + 5 = 128. Had
    // flattening copied it too, it would count twice.
    EXPECT_EQ(zone->getTotalTune(), 128);
    // 60-96 cut by the layer's 36-72 leaves 60-72.
    EXPECT_EQ(keys(zone), std::make_pair(60, 72));
    EXPECT_EQ(zone->getDimensionCount(), 1);
    EXPECT_TRUE(zone->hasParameter(kUsfPan));
    // Plain was never under Layer, so none of those values may reach it.
    EXPECT_EQ(plain->tuneCents, 0);
}

TEST(UsfProgTree, StereoPairsThatCannotPlayTogetherAreSplit)
{
    // A difference of one frame is enough to split the pair; equal lengths stay together in one
    // zone.
    const struct
    {
        uint32_t left, right;
        const char* shape;
    } cases[] = {
        {1000, 1001, "P[Z,Z]"},
        {1000, 1000, "P[Z]"},
    };
    for (const auto& c : cases) {
        UsfBank bank;
        UsfFolder* folder = bank.newFolder("F", nullptr);
        UsfProg* p = bank.newProgram("P");
        UsfProg* z = p->newChild("Z");
        z->getOrCreateVoice()->addSample(mono(folder, "L", c.left));
        z->getVoice()->addSample(mono(folder, "R", c.right));
        p->splitStereoVoices();
        EXPECT_EQ(shape(p), c.shape);
        if (p->getChildCount() == 2) {
            // The right side becomes a new zone directly after the left, with the same name and
            // hard panned the other way. The original keeps just the left sample.
            auto* right = static_cast<UsfProg*>(z->getNext());
            EXPECT_FLOAT_EQ(z->getPan(), -1.0f);
            EXPECT_FLOAT_EQ(right->getPan(), 1.0f);
            EXPECT_STREQ(z->getVoice()->getSample(0)->getName(), "L");
            ASSERT_EQ(right->getVoice()->getSampleCount(), 1);
            EXPECT_STREQ(right->getVoice()->getSample(0)->getName(), "R");
        }
    }
}

TEST(UsfProgTree, PruneRemovesZonesWithNothingToPlay)
{
    const struct
    {
        const char* what;
        std::function<void(UsfProg*, UsfFolder*)> build;
        const char* shape;
    } cases[] = {
        {"only zone empty", [](UsfProg* p, UsfFolder*) { p->newChild("Z")->getOrCreateVoice(); }, "P"},
        {"empty group goes", [](UsfProg* p, UsfFolder*) { p->newChild("G")->newChild("Z")->getOrCreateVoice(); }, "P"},
        {"playing zone stays",
         [](UsfProg* p, UsfFolder* f) {
             // G stays because A has a sample. B has no voice and C has a voice without samples,
             // and both count as having nothing to play.
             UsfProg* g = p->newChild("G");
             g->newChild("A")->getOrCreateVoice()->addSample(mono(f, "s", 10));
             g->newChild("B");
             p->newChild("C")->getOrCreateVoice();
         },
         "P[G[A]]"},
        {"a layer of zones is not one zone",
         [](UsfProg* p, UsfFolder* f) {
             // G has a single child, but pruning must not fold it away.
             p->newChild("A")->getOrCreateVoice()->addSample(mono(f, "s", 10));
             p->newChild("G")->newChild("B")->getOrCreateVoice()->addSample(mono(f, "t", 10));
         },
         "P[A,G[B]]"},
    };
    for (const auto& c : cases) {
        UsfBank bank;
        UsfProg* p = bank.newProgram("P");
        // The folder comes from the same bank as the program, so samples and the voices that use
        // them share one lifetime.
        c.build(p, bank.newFolder("F", nullptr));
        p->pruneEmpty();
        EXPECT_EQ(shape(p), c.shape) << c.what;
    }
}

TEST(UsfProgTree, RegroupByConditions)
{
    UsfBank bank;
    UsfProg* p = bank.newProgram("P");
    // A and D share a switch but aren't neighbours: D has to join the group that A opened. C has
    // two conditions and gets two nested groups, while E has none and stays directly under the
    // program.
    p->newChild("A")->addKeySwitch(36, 36);
    p->newChild("B")->addKeySwitch(37, 37);
    UsfProg* c = p->newChild("C");
    c->addDimension(kUsfSourceModWheel, 0, 63);
    c->addReleaseDimension(1);
    p->newChild("D")->addKeySwitch(36, 36);
    p->newChild("E");
    p->groupByDimensions();
    EXPECT_EQ(shape(p), "P[Keyswitch C1[A,D],Keyswitch C#1[B],Modwheel[0:63][NoteOff[C]],E]");
    // The count includes ancestors, so it is still 2 after both conditions moved to the groups.
    EXPECT_EQ(c->getDimensionCount(), 2); // its own are gone; the two above remain

    char text[32];
    // Octaves start at -2, so key 36 is C1 (36 / 12 - 2) and key 0 is C-2. Equal ends print one
    // key, and a source without a name prints its number.
    const struct
    {
        int32_t source, low, high;
        const char* name;
    } names[] = {
        {7, 0, 127, "7[0:127]"},         {64, 1, 1, "Damper PedOn"}, {64, 0, 0, "Damper PedOff"},
        {132, 0, 0, "NoteOn"},           {133, 36, 48, "Keyswitch C1-C2"}, {2, 5, 6, "Breath[5:6]"},
        {4, 0, 1, "Foot[0:1]"},          {133, 0, 0, "Keyswitch C-2"},
    };
    for (const auto& n : names) {
        UsfProg::describeDimension(n.source, n.low, n.high, text, sizeof text);
        EXPECT_STREQ(text, n.name);
    }
}

TEST(UsfProgTree, CopyAndMerge)
{
    UsfBank bank;
    UsfProg* p = bank.newProgram("P");
    UsfGroup* g = p->newGroup();
    UsfProg* a = p->newChild("A");
    // The group belongs to the program and the zone just refers to it. A copy therefore shares the
    // group and owns none, but gets an LFO of its own.
    a->setGroup(g);
    a->newLfo()->setRate(5, false);
    a->newEnvelope(kUsfEnvGiga, 1);
    a->setFilter(1, 12, 500, 0.2f, true);
    a->setFilterKeyFollow(48, 0.5f);
    UsfProg* b = p->newChild(nullptr);
    b->copyFrom(*a);
    EXPECT_STREQ(b->getName(), "A");
    EXPECT_EQ(b->getGroup(), g);
    EXPECT_EQ(b->getGroupCount(), 0);
    EXPECT_EQ(b->getLfoCount(), 1);
    EXPECT_NE(b->getLfo(0), a->getLfo(0));
    EXPECT_NE(b->getFilterEnvelope(), nullptr);
    // Copying must not move the node: its place in the tree is not part of what is copied.
    EXPECT_EQ(b->getParent(), p);

    // This zone stands outside any tree, so what it reports after the merge can't be inherited.
    UsfProg zone;
    zone.setFilterKeyFollow(60, 0.0f);
    zone.mergeParameters(*a);
    EXPECT_EQ(zone.getFilter().cutoff, 500.0f);
    EXPECT_EQ(zone.filterKeyCenter, 48); // the filter block moves whole
    EXPECT_EQ(zone.getGroup(), g);
    EXPECT_EQ(zone.getLfoCount(), 1);
}
