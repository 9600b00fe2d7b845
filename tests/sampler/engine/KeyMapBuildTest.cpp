// The key map of large and overlapping programs: its build time grows with
// the zones and the keys they cover, and its lists and weights stay those of
// the one-list-per-cell build it replaced.
#include "sampler/engine/VstSamplerChannel.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace keymapbuild {

// The classic generator, so every layout is the same on every machine.
struct Lcg
{
    uint32_t x = 1;
    int32_t next(int32_t n)
    {
        x = x * 214013u + 2531011u;
        return int32_t((x >> 16) & 0x7fff) % n;
    }
};

struct Program
{
    Program() : program(&root), pool(&root) {}
    ~Program()
    {
        for (VstSample* z : made)
            pool.deleteSample(z);
    }

    VstSample* zone(TestNode& node, int32_t keyLow, int32_t keyHigh, int32_t velLow, int32_t velHigh)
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

    TestNode* folder()
    {
        folders.push_back(std::make_unique<TestNode>(&program));
        return folders.back().get();
    }

    TestNode root;
    TestNode program;
    std::vector<std::unique_ptr<TestNode>> folders;
    SilentPool pool;
    std::vector<VstSample*> made;
};

// Every list of both tables as zone numbers and weight bits, folded into one number.
uint64_t digest(const VstSamplerChannel& part, const std::vector<VstSample*>& zones)
{
    std::map<const VstSample*, uint32_t> number;
    for (size_t i = 0; i < zones.size(); ++i)
        number[zones[i]] = uint32_t(i + 1);
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint32_t v) {
        for (int32_t b = 0; b < 4; ++b) {
            h ^= (v >> (8 * b)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    const VstKeyMap* map = part.getKeyMap();
    for (int32_t table = 0; table < 2; ++table)
        for (int32_t key = 0; key < 128; ++key)
            for (int32_t vel = 0; vel < 128; ++vel) {
                const KeyMapCell* c = table ? map->getPedalCell(key, vel) : map->getCell(key, vel);
                for (; c && c->zone; c = c->next) {
                    uint32_t bits = 0;
                    std::memcpy(&bits, &c->weight, 4);
                    mix(number[c->zone]);
                    mix(bits);
                }
                mix(0xffffffffu);
            }
    return h;
}

void layers(Program& p, Lcg& r)
{
    for (int32_t i = 0; i < 40; ++i) {
        TestNode& node = i % 3 ? p.program : *p.folder();
        const int32_t low = r.next(100);
        VstSample* z = p.zone(node, low, low + r.next(60), 0, 127);
        if (i % 4 == 0) {
            const int32_t high = r.next(20), start = r.next(10);
            z->setKeyCrossfadeRange(low + start, low + 10 + high);
        }
    }
}

void velocitySplits(Program& p, Lcg& r)
{
    for (int32_t band = 0; band < 8; ++band) {
        TestNode* node = p.folder();
        for (int32_t split = 0; split < 4; ++split) {
            const int32_t low = split * 32 - (split ? r.next(8) : 0);
            VstSample* z = p.zone(*node, band * 16, band * 16 + 20, low, split * 32 + 31);
            if (split < 3)
                z->setVelocityCrossfadeRange(split * 32 + 24, split * 32 + 31);
        }
    }
}

void roundRobins(Program& p, Lcg& r)
{
    for (int32_t band = 0; band < 6; ++band) {
        TestNode* node = p.folder();
        const int32_t low = band * 20;
        for (int32_t take = 0; take < 5; ++take) {
            VstSample* z = p.zone(*node, low, low + 24, 0, 127);
            z->triggerCondition[0] = uint8_t(1 + r.next(2));
            if (take == 0)
                z->setKeyCrossfadeRange(low + 20, low + 24);
        }
    }
}

void mixed(Program& p, Lcg& r)
{
    for (int32_t i = 0; i < 60; ++i) {
        TestNode& node = i % 2 ? p.program : *p.folder();
        // The draws in their own statements: the order of a call's arguments
        // is the compiler's. This is the order the expected lists were made in.
        const int32_t k = r.next(128), v = r.next(128);
        const int32_t velocitySpan = r.next(60), keySpan = r.next(40);
        VstSample* z = p.zone(node, k, k + keySpan, v, v + velocitySpan);
        if (r.next(5) == 0)
            z->triggerCondition[0] = 3;
        if (r.next(3) == 0) {
            const int32_t high = r.next(30), low = r.next(8);
            z->setKeyCrossfadeRange(k + low, k + high);
        }
        if (r.next(3) == 0) {
            const int32_t high = r.next(40), low = r.next(8);
            z->setVelocityCrossfadeRange(v + low, v + high);
        }
    }
    // Out-of-range and inverted zones are clipped or left out.
    p.zone(p.program, -5, 300, -1, 200);
    p.zone(p.program, 90, 80, 0, 127);
}

} // namespace keymapbuild

TEST(KeyMapBuild, ListsAndWeightsAreThoseOfTheCellByCellBuild)
{
    // Taken from the build that appended every zone to every cell it covers.
    struct Case
    {
        const char* name;
        void (*make)(keymapbuild::Program&, keymapbuild::Lcg&);
        uint64_t expected;
    } cases[] = {
        {"overlapping layers", keymapbuild::layers, 0x4964890302ebff83ull},
        {"velocity splits with crossfades", keymapbuild::velocitySplits, 0x161f792a7e15db54ull},
        {"round robins", keymapbuild::roundRobins, 0xce5de42f7fa4c883ull},
        {"mixed with pedal zones", keymapbuild::mixed, 0x919f8a9f2abeb54dull},
    };
    for (const Case& c : cases) {
        keymapbuild::Program p;
        keymapbuild::Lcg r;
        c.make(p, r);
        VstSamplerChannel part(0, 0, nullptr);
        part.rebuild(&p.program);
        // The layouts reach the crossfades: some weights are fractions.
        int32_t fractions = 0;
        for (int32_t key = 0; key < 128; ++key)
            for (int32_t vel = 0; vel < 128; ++vel)
                for (const KeyMapCell* cell = part.getCell(key, vel); cell && cell->zone; cell = cell->next)
                    fractions += cell->weight > 0.0f && cell->weight < 1.0f;
        EXPECT_GT(fractions, 0) << c.name;
        const uint64_t got = keymapbuild::digest(part, p.made);
        EXPECT_EQ(got, c.expected) << c.name << " 0x" << std::hex << got;
        // A second build into the other map gives the same lists.
        part.rebuild(&p.program);
        EXPECT_EQ(keymapbuild::digest(part, p.made), got) << c.name;
    }
}

TEST(KeyMapBuild, FullRangeProgramsBuildInTimeLinearInTheirZones)
{
    struct Case
    {
        int32_t zones;
        double limitSeconds; // generous: sanitizers and a busy machine
    } cases[] = {{16, 2.0}, {64, 2.0}, {256, 2.0}, {512, 3.0}, {2048, 6.0}};
    for (const Case& c : cases) {
        keymapbuild::Program p;
        for (int32_t i = 0; i < c.zones; ++i)
            p.zone(i % 2 ? p.program : *p.folder(), 0, 127, 0, 127);
        VstSamplerChannel part(0, 0, nullptr);
        const auto start = std::chrono::steady_clock::now();
        part.rebuild(&p.program);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, c.limitSeconds) << c.zones << " zones";
        int32_t length = 0;
        for (const KeyMapCell* cell = part.getCell(127, 127); cell && cell->zone; cell = cell->next)
            ++length;
        EXPECT_EQ(length, c.zones);
    }
}
