/*
 * Checks how a sampler zone turns normalized host values into its own settings and back, and how
 * it shows and parses them as text. The integer mapping is tested alone first; the rest works on a
 * zone that a fixture hangs in a small tree of nodes with a pool. Values go in through
 * setParameter, a setter or a direct field write, and come out through getParameter, the text
 * calls or the fields. After a direct write, updateModulationState has to run before derived state
 * is checked. Within a test the writes build on each other, so the order of the steps matters.
 */
#include "EngineTestSupport.h"

#include "sampler/engine/ParameterMapping.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The buffer starts zeroed, so a call that writes nothing gives an empty string instead of stray
// characters. An empty string is also what the unused indexes are expected to show.
std::string display(VstSample& zone, int32_t index)
{
    char text[64] = {};
    zone.getParameterDisplay(index, text);
    return text;
}

std::string name(VstSample& zone, int32_t index)
{
    char text[64] = {};
    zone.getParameterName(index, text);
    return text;
}

std::string label(VstSample& zone, int32_t index)
{
    char text[64] = {};
    zone.getParameterLabel(index, text);
    return text;
}

// Members are declared root first because program and pool take root's address while they are
// constructed. The zone is handed back in the destructor body, which runs before the members are
// destroyed, so the pool still exists at that point.
struct ZoneFixture : ::testing::Test
{
    ZoneFixture() : root(), program(&root), pool(&root)
    {
        // The Output parameter is checked against this count: with 18 outputs numbered from 0, the
        // value 1.0 must show "17".
        root.outputs = 18;
        zone = pool.newSample(&program);
        // The test enters the zone in the program's list itself, so the program knows the zone as
        // well as the zone its program.
        program.zones.push_back(zone);
    }
    ~ZoneFixture() override { pool.deleteSample(zone); }

    TestNode root;
    TestNode program;
    SilentPool pool;
    VstSample* zone = nullptr;
};

TEST(ParameterMapping, IntegersSurviveTheRoundTrip)
{
    for (const auto& [lo, hi] : {std::pair{0, 127}, {-11, 11}, {0, 34}, {1, 128}, {-100, 100}, {0, 26}})
        for (int32_t v = lo; v <= hi; ++v)
            EXPECT_EQ(normalizedToInt(intToNormalized(v, lo, hi), lo, hi), v) << lo << ".." << hi;
    // A host saves values as 6-decimal text: each step reads back as itself.
    for (const auto& [lo, hi] : {std::pair{0, 127}, {0, 123}, {-11, 11}, {1, 128}, {-100, 100}, {0, 10000}})
        for (int32_t v = lo; v <= hi; ++v) {
            // The text can land slightly above the exact step, and plain rounding up would then
            // jump one too far. Step 57 of 127 is 0.4488188976, is saved as 0.448819, and scales
            // back to about 57.00001; it must still read as 57. The mapping therefore needs a
            // small tolerance, yet one below the 2e-6 that the next check adds.
            char text[32];
            std::snprintf(text, sizeof text, "%.6f", double(intToNormalized(v, lo, hi)));
            EXPECT_EQ(normalizedToInt(std::strtof(text, nullptr), lo, hi), v) << text << " over " << lo << ".." << hi;
        }
    // Past what the text keeps, a value between steps takes the step above.
    EXPECT_EQ(normalizedToInt(57.0f / 127.0f + 2e-6f, 0, 127), 58);
    // Rounding goes up, not to the nearest step: 57.5 gives 58, and below, 0.0001 of 100 is a
    // hundredth of a step and already gives 1. Exactly 0 stays 0.
    EXPECT_EQ(normalizedToInt(57.5f / 127.0f, 0, 127), 58);
    EXPECT_EQ(normalizedToInt(0.0f, 0, 100), 0);
    EXPECT_EQ(normalizedToInt(0.0001f, 0, 100), 1);
    // Integers outside the range are clamped to its ends, so the result stays within 0.0 to 1.0.
    EXPECT_EQ(intToNormalized(-5, 0, 10), 0.0f);
    EXPECT_EQ(intToNormalized(12, 0, 10), 1.0f);
}

TEST_F(ZoneFixture, NewZoneDefaultsAndDerivedState)
{
    EXPECT_EQ(zone->keyLow, 1);
    EXPECT_EQ(zone->velocityLow, 1);
    EXPECT_EQ(zone->rootKey, 36);
    EXPECT_EQ(zone->flags, VstSample::kControllerInRelease);
    EXPECT_FLOAT_EQ(zone->modValue[0], 0.5833333f);
    EXPECT_EQ(zone->activeRouteCount, 0);
    EXPECT_EQ(zone->renderMode, 0);

    // Giving row 0 a target is enough to make it active, because the new zone already has a source
    // and an amount there. The compact list then holds one entry, which names row 0.
    zone->setModTarget(0, 1);
    EXPECT_EQ(zone->activeRouteCount, 1);
    EXPECT_EQ(zone->activeAmountCount, 1);
    EXPECT_EQ(zone->activeAmountIndex[0], 0);
    zone->setModTarget(1, 5);
    zone->setModSource(1, 0);
    EXPECT_TRUE(zone->usage & 0x8); // a pitch target moves the pitch even when inactive

    // The field is written directly, so the derived flag has to be recomputed by hand. The neutral
    // amount is 0.5, shown as 0%, and 0.51 is just far enough off to count as modulation.
    zone->dcfAmount = 0.51f;
    zone->updateModulationState();
    EXPECT_EQ(zone->filterModulated, 1);
    // The bypass wins over the amount: dcfAmount is still 0.51, yet the filter no longer counts as
    // modulated.
    zone->setFlag(VstSample::kFilterEnvelopeBypass, true);
    zone->updateModulationState();
    EXPECT_EQ(zone->filterModulated, 0);

    zone->setModSource(2, 1);
    zone->setModAmount(2, 22);
    zone->setModTarget(2, 3);
    EXPECT_TRUE(zone->usage & 0x1);
    // The bypass masks the usage bit without touching the routing row. That is why lifting it
    // brings the bit back with no new call for source, amount or target.
    zone->setLfoBypass(true);
    EXPECT_FALSE(zone->usage & 0x1);
    zone->setLfoBypass(false);
    EXPECT_TRUE(zone->usage & 0x1);

    zone->setKeyRange(40, 60);
    // Fade limits are pulled inside the key range: 30 and 200 become 40 and 60 for a zone on keys
    // 40 to 60.
    zone->setKeyCrossfadeRange(30, 200);
    EXPECT_EQ(zone->keyFadeLow, 40);
    EXPECT_EQ(zone->keyFadeHigh, 60);
    EXPECT_TRUE(zone->state & VstSample::kStateCrossfade);
    // A reversed pair switches the crossfade off: the upper limit becomes 0 and the state bit is
    // cleared.
    zone->setKeyCrossfadeRange(10, 5);
    EXPECT_EQ(zone->keyFadeHigh, 0);
    EXPECT_FALSE(zone->state & VstSample::kStateCrossfade);
    // Moving keeps the width of 20 keys. Starting at 120 would end at 140, so the range stops at
    // the top as 107 to 127.
    zone->moveKeyRange(120);
    EXPECT_EQ(zone->keyLow, 107);
    EXPECT_EQ(zone->keyHigh, 127);

    zone->setFatness(0.5f);
    ASSERT_NE(zone->shaperTable, nullptr);
    EXPECT_LT(zone->shaperTable[0], -0.9f);
    EXPECT_GT(zone->shaperTable[4095], 0.9f);
    // An amount this close to zero turns the shaper off through its usage bit, but the table stays
    // allocated. A non-null shaperTable is therefore no sign that the shaper is in use.
    zone->setFatness(0.0005f);
    EXPECT_FALSE(zone->usage & 0x10);
    EXPECT_NE(zone->shaperTable, nullptr);
}

TEST_F(ZoneFixture, ParameterTable)
{
    struct Row
    {
        int32_t index;
        float value;
        const char* display;
        float readBack; // -1: same as written
        const char* name;
        const char* label;
    };
    // Values are chosen at ends and midpoints, where scale and wording show best. Env1 Level1 at
    // 0.5 shows 0.125, which is 0.5 cubed, and Voices is scaled over 1 to 128 so that 8 shows as
    // "8". Indexes 210, 238 and 257 take a write without keeping it: they show nothing and read
    // back 0.
    const Row rows[] = {
        {0, 0.25f, "-6.0dB", -1, "Volume", "Amount"},
        {0, 0.0f, "-oodB", -1, "Volume", "Amount"},
        {2, 0.5f, "50%", -1, "DCA Amount", "Amount"},
        {5, 0.0f, "-9", -1, "Output", "Output"},
        {5, 1.0f, "17", -1, "Output", "Output"},
        {9, 0.75f, "50%", -1, "DCF Amount", "Amount"},
        {11, 1.0f, "4", -1, "Filter Type", "Type"},
        // The slope shows, and reads back, what the voice plays: 24 dB from 0.5 on.
        {12, 0.3f, "12 dB", 0.0f, "Filter dB", "Range"},
        {12, 0.5f, "24 dB", 1.0f, "Filter dB", "Range"},
        {15, 1.0f, "5", -1, "Octave", "Octave"},
        {16, 0.0f, "-11", -1, "Tune Coarse", "Semi"},
        {18, 0.5f, "1.50s", -1, "Glide", "Amount"},
        {19, intToNormalized(60, 0, 127), "C  3", -1, "Root Key", "Midi"},
        {20, 0.0f, "1", -1, "Voice Group", "Group"},
        {21, intToNormalized(8, 1, 128), "8", -1, "Voices", "Voices"},
        {24, 0.5f, "15.00Hz", -1, "Lfo1 Frequency", "Hertz"},
        {27, 1.0f, "Log Neg", -1, "Lfo1 Waveform", "Index"},
        {28, 0.5f, "5.00Hz", -1, "Lfo2 Frequency", "Hertz"},
        {32, 0.75f, "50.0", -1, "Mod Value1", "Amount"},
        {55, 0.5f, "50", -1, "Mod Value12 Lo (offset)", "Range Lo"},
        {78, 1.0f, "35", -1, "Source1", "Source"},
        {113, 1.0f, "22", -1, "Destination12", "Destination"},
        {126, 0.0f, "-100", -1, "not Used", ""},
        {138, 0.5f, "1.00s", -1, "DCF Attack", "Seconds"},
        {141, 0.25f, "0.10s", -1, "Env1 Duration4", "Seconds"},
        {146, 0.5f, "0.125", -1, "Env1 Level1", "Level"},
        {162, 0.5f, "0.125", -1, "Env2 Level1", "Level"},
        {170, 0.75f, "50", -1, "Mod Offs Note", "Amount"},
        {172, 1.0f, "Sine Complex", -1, "Mod Func Note", "Amount"},
        {194, -0.5f, "-0.50", -1, "Env1 Curve1", "Amount"},
        {211, 0.5f, "Vintage", -1, "Filter Vendor", ""},
        {225, 0.5f, "OR ", -1, "Trig Bool A", "Bool"},
        {227, 0.0f, "-oodB", -1, "+36db", " db"},
        {227, 1.0f, "36.3dB", -1, "+36db", " db"},
        {228, 0.5f, "5.00s", -1, "Key Off Decay", " sec "},
        {229, 0.5f, "500", -1, "Voice Priority", "Amount"},
        {234, 1.0f, "ON", -1, "LFO Bypass", ""},
        {236, 0.5f, "50", -1, "Mod Range VelocityOff", "Amount"},
        {239, 1.0f, "0.0dB", -1, "DCA Sustain", ""},
        {245, 0.0f, "Linear", -1, "Mod Func Ctrl1", "Amount"},
        {255, 1.0f, "4", -1, "Trig Logic", ""},
        {256, 0.5f, "Unmuted", 0.0f, "Mute", ""},
        {256, 0.51f, "Muted", 1.0f, "Mute", ""},
        {210, 0.5f, "", 0.0f, "not Used", ""},
        {238, 0.5f, "", 0.0f, "not Used", ""},
        {257, 0.5f, "", 0.0f, "not Used", ""},
    };
    for (const Row& row : rows) {
        zone->setParameter(row.index, row.value);
        EXPECT_EQ(display(*zone, row.index), row.display) << row.index;
        EXPECT_NEAR(zone->getParameter(row.index), row.readBack < 0 ? row.value : row.readBack, 1e-6) << row.index;
        EXPECT_EQ(name(*zone, row.index), row.name) << row.index;
        EXPECT_EQ(label(*zone, row.index), row.label) << row.index;
    }
}

TEST_F(ZoneFixture, EveryIndexReadsBackWhatItWritesAndParsesWhatItShows)
{
    // Pan's display forms do not parse, and point levels show linear values
    // but read decibels: those rows are left out of the text round trip.
    auto textRoundTrips = [](int32_t index) {
        return index != 1 && !(index >= 146 && index <= 153) && !(index >= 162 && index <= 169);
    };
    for (int32_t index = 0; index < VstSampleParameters::kParameterCount; ++index) {
        // What is read need not equal x, since stepped parameters snap: the filter slope takes 0.3
        // and reads 0.0. The rule tested is that writing the read value again changes nothing
        // more.
        for (float x : {0.0f, 0.3f, 0.75f, 1.0f}) {
            zone->setParameter(index, x);
            const float got = zone->getParameter(index);
            zone->setParameter(index, got);
            EXPECT_NEAR(zone->getParameter(index), got, 1e-5) << index << " at " << x;

            const std::string shown = display(*zone, index);
            const bool used = index != 210 && index != 238;
            EXPECT_EQ(!shown.empty(), used) << index;
            float parsed = -1.0f;
            if (!textRoundTrips(index) || !zone->stringToParameter(index, shown.c_str(), parsed))
                continue;
            zone->setParameter(index, parsed);
            EXPECT_EQ(display(*zone, index), shown) << index << " at " << x;
        }
        // A null text works as a question: the result tells whether the index takes text, and the
        // output value must stay untouched. Where the answer is no, real text has to be refused
        // too.
        float unchanged = 0.125f;
        const bool takesText = zone->stringToParameter(index, nullptr, unchanged);
        EXPECT_FLOAT_EQ(unchanged, 0.125f) << index;
        if (!takesText) {
            float value = 0.0f;
            EXPECT_FALSE(zone->stringToParameter(index, "12", value)) << index;
        }
    }
}

TEST_F(ZoneFixture, TypedTextAndRangeRules)
{
    float value = 0.0f;
    // Pan text counts from -64 to 64 around the centre, so -32 becomes (-32 + 64) / 128 = 0.25.
    EXPECT_TRUE(zone->stringToParameter(1, "-32", value));
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_TRUE(zone->stringToParameter(20, "16", value));
    EXPECT_FLOAT_EQ(value, 1.0f);
    // The parser does not limit this value, so 20 seconds comes out above 1.0. The limit is
    // applied on writing, where the duration stops at 2 seconds.
    EXPECT_TRUE(zone->stringToParameter(138, "20", value));
    EXPECT_GT(value, 1.0f);
    zone->setParameter(138, value);
    EXPECT_NEAR(zone->filterEnvelope->pointAt(0).duration, 2.0, 1e-5);
    EXPECT_FALSE(zone->stringToParameter(138, "fast", value));
    EXPECT_FALSE(zone->stringToParameter(19, "", value));
    EXPECT_TRUE(zone->stringToParameter(0, "+100", value));
    EXPECT_FLOAT_EQ(value, 1.0f); // clamped

    zone->setParameter(77, intToNormalized(60, 0, 127));
    zone->setParameter(76, intToNormalized(80, 0, 127));
    EXPECT_EQ(zone->keyLow, 60);
    // The ends of a range may meet but not cross. Writing 0.0 to the upper velocity leaves it at
    // the lower one.
    zone->setParameter(75, 0.0f);
    EXPECT_EQ(zone->velocityHigh, zone->velocityLow);

    // The release alias follows the sustain point, one further when the zone plays on note-off.
    zone->ampEnvelope->setSustainIndex(1);
    zone->setParameter(240, 0.5f);
    EXPECT_NEAR(zone->ampEnvelope->pointAt(1).duration, 0.1, 1e-6);
    zone->triggerCondition[0] = 2;
    zone->setParameter(240, 0.25f);
    EXPECT_NEAR(zone->ampEnvelope->pointAt(2).duration, 0.01, 1e-6);
    // With the sustain point set to 7, this short envelope has no point for the alias to reach,
    // and the read gives 0 instead of going outside the points.
    zone->ampEnvelope->setSustainIndex(7);
    EXPECT_EQ(zone->getParameter(240), 0.0f);

    // A zone without a program has no voice group.
    SilentPool lonely;
    VstSample* orphan = lonely.newSample(nullptr);
    ASSERT_NE(orphan, nullptr);
    orphan->setParameter(21, 1.0f);
    EXPECT_EQ(orphan->getParameter(21), 0.0f);
    EXPECT_EQ(display(*orphan, 21), "0");
    // The pool pointer is kept and put back before deleteSample, so that the zone is whole again
    // when its pool releases it.
    VstSamplesPool* own = orphan->pool;
    orphan->pool = nullptr; // "Output" without a pool always stores 0
    orphan->setParameter(5, 1.0f);
    EXPECT_EQ(orphan->output, 0);
    orphan->pool = own;
    lonely.deleteSample(orphan);
}

} // namespace
