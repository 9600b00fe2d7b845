/*
 * Checks the effects' shared helpers (display texts, tempo table, note names, random numbers), the
 * adapter that hosts an effect, the factory and registry, and the scope that switches the
 * processor's denormal handling. The adapter tests drive a small recording effect through the
 * wrapper and read its counters directly, so they see which calls got through. The random
 * generator, the registry and the processor's control register outlive a single test, so no test
 * here may rely on finding them fresh.
 */
#include "sampler/effects/FX.h"
#include "sampler/effects/FXWrapper.h"
#include "sampler/effects/FxDsp.h"
#include "sampler/effects/VsEffectRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

std::string kindDisplay(int32_t kind, float v)
{
    char text[100] = {};
    fxKindDisplay(kind, v, text);
    return text;
}

TEST(FxParameterKinds, DisplayTexts)
{
    struct Case
    {
        int32_t kind;
        float v;
        const char* text;
    };
    // The three rate rows fit 0.05 * 400^v Hz: v = 0.5 gives 1 Hz, shown as a period, and v = 0
    // gives 0.05 Hz, shown as 20 s. HF damp displays the complement, so 0.25 reads 75 %. Sync
    // turns on only above 0.5, and the unlisted kind 42 falls back to a percentage.
    const Case cases[] = {
        {kFxKindRate, 1.0f, "20.00 Hz"}, {kFxKindRate, 0.5f, "1.00 s"},   {kFxKindRate, 0.0f, "20.00 s"},
        {kFxKindDelay, 0.5f, "10.0 ms"}, {kFxKindGain, 0.5f, "0.0 dB"},   {kFxKindHFDamp, 0.25f, "75 %"},
        {kFxKindSync, 0.5f, "OFF"},      {kFxKindSync, 0.51f, "ON"},      {kFxKindMix, 0.5f, "50 %"},
        {kFxKindPhase, 0.5f, "180\xC2\xB0"}, {42, 0.3f, "30 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindDisplay(c.kind, c.v), c.text) << "kind " << c.kind << " v " << c.v;
}

TEST(FxTempo, FactorsAndLabels)
{
    struct Case
    {
        float v;
        float factor;
        const char* label;
    };
    // Factors are relative to a quarter note: 1/64 is 16 times as fast, and 4/4T lasts 4 * 2/3
    // quarters, which gives 0.375.
    const Case cases[] = {
        {0.5f, 1.0f, "1/4"}, {1.0f, 16.0f, "1/64"}, {0.04f, 0.125f, "8/4"},
        {0.05f, 0.142857f, "7/4"}, {0.3f, 0.375f, "4/4T"}, {0.92f, 8.0f, "1/32"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fxTempoFactor(c.v), c.factor) << c.v;
        char text[100] = "x";
        fxTempoLabel(text, c.v);
        EXPECT_STREQ(text, c.label) << c.v;
    }
    // Values past the table never reach the labels.
    char text[100] = "x";
    fxTempoLabel(text, 5.0f);
    EXPECT_STREQ(text, "");
    // The factor stays at the table's top value, the one v = 1 gives, while the label goes empty.
    EXPECT_EQ(fxTempoFactor(5.0f), 16.0f);
    fxTempoLabel(text, std::numeric_limits<float>::quiet_NaN());
    EXPECT_STREQ(text, "");
}

TEST(FxNoteName, Octaves)
{
    char text[100];
    // The octave is note / 12 - 2, so 60 gives 3 and 0 gives -2; 128 lies just past the MIDI note
    // range.
    fxNoteName(text, 60, 0);
    EXPECT_STREQ(text, "C3");
    fxNoteName(text, 0, 0);
    EXPECT_STREQ(text, "C-2");
    fxNoteName(text, 128, 0);
    EXPECT_STREQ(text, "OFF");
    fxNoteName(text, 61, 1);
    EXPECT_STREQ(text, "C#");
}

TEST(FxRandom, EffectsDrawFromTheClassicGenerator)
{
    // The shared generator moves on from wherever other tests left it; its
    // values are those of the classic constants on some state.
    for (int i = 0; i < 1000; ++i) {
        const float u = fxRandomUnipolar();
        const float b = fxRandomBipolar();
        ASSERT_TRUE(u >= 0.0f && u < 1.0f);
        ASSERT_TRUE(b >= -1.0f && b < 1.0f);
        // Each value is a multiple of 1/32768; scaling by a power of two is exact in float, so
        // plain equality holds.
        ASSERT_EQ(u * 32768.0f, std::floor(u * 32768.0f));
    }
}

// An FX whose parameters 0, 2 and 4 have names.
class SparseFX : public FX
{
public:
    void getParameterName(int32_t index, char* text) override
    {
        static const char* const names[] = {"A", "", "B", "", "C"};
        std::strcpy(text, index >= 0 && index < 5 ? names[index] : "");
    }
    void setParameter(int32_t index, float v) override
    {
        FX::setParameter(index, v);
        ++sets;
    }
    // Records the call and nothing else, so the list holds just what the wrapper sent.
    void setTempo(float bpm, float beatsPerSample) override
    {
        tempos.push_back({bpm, beatsPerSample});
    }
    void setSampleRate(float rate) override
    {
        ++resets;
        sampleRate = rate;
        applyAllParameters();
    }
    int sets = 0;
    int resets = 0;
    std::vector<std::pair<float, float>> tempos;
};

TEST(FXWrapper, ShowsOnlyNamedParameters)
{
    // The wrapper owns the effect; this pointer is only for looking inside and must not be deleted
    // here.
    auto* fx = new SparseFX;
    FXWrapper w(fx);
    ASSERT_EQ(w.getNumParameters(), 3);
    char text[100] = {};
    w.getParameterName(1, text);
    EXPECT_STREQ(text, "B");
    // Visible indices 0, 1, 2 map to the effect's 0, 2, 4, so this write lands on parameter 4.
    w.setParameter(2, 0.25f);
    EXPECT_EQ(fx->value(4), 0.25f);
    EXPECT_EQ(w.getParameter(2), 0.25f);
    // Out of range: refused, text untouched, values clamped.
    std::strcpy(text, "keep");
    w.getParameterName(3, text);
    EXPECT_STREQ(text, "keep");
    w.setParameter(-1, 0.5f);
    w.setParameter(0, 7.0f);
    EXPECT_EQ(w.getParameter(0), 1.0f);
    w.setParameter(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(w.getParameter(0), 0.0f);
}

TEST(FXWrapper, TempoChangeReachesTheEffectOnce)
{
    auto* fx = new SparseFX;
    FXWrapper w(fx);
    w.setSampleRate(48000.0f, 64);
    // Drops whatever setup sent, so that only tempo changes seen by process() count.
    fx->tempos.clear();
    float l[4] = {}, r[4] = {};
    float* pair[2] = {l, r};
    w.process(pair, 4, 120.0, 0.0);
    EXPECT_TRUE(fx->tempos.empty());
    w.process(pair, 4, 140.0, 0.0);
    w.process(pair, 4, 140.0, 0.0);
    ASSERT_EQ(fx->tempos.size(), 1u);
    EXPECT_EQ(fx->tempos[0].first, 140.0f);
    EXPECT_EQ(fx->tempos[0].second, float(140.0 / (48000.0 * 60.0)));
}

TEST(FXWrapper, SwitchingOnResetsOnce)
{
    auto* fx = new SparseFX;
    FXWrapper w(fx);
    w.setActive(true);
    w.setActive(true);
    // The reset arrives as a setSampleRate() call, made on the change from off to on; repeating
    // the on state adds none.
    EXPECT_EQ(fx->resets, 1);
    w.setActive(false);
    EXPECT_EQ(fx->resets, 1);
    EXPECT_FALSE(w.isActive());
}

TEST(VsEffect, PlainEffectLeavesTextsAlone)
{
    VsEffect e;
    char text[100] = "keep";
    e.getParameterName(0, text);
    EXPECT_STREQ(text, "keep");
}

TEST(EffectFactory, NamesGroupsAndUnknownIds)
{
    char name[100] = {};
    int32_t group = -1;
    // A null result can still come with name and group filled in, as for id 12; id 2 leaves both
    // arguments as they were.
    EXPECT_EQ(createFX(12, name, &group), nullptr);
    EXPECT_STREQ(name, "Long Delay");
    EXPECT_EQ(group, 1);
    name[0] = 0;
    group = -7;
    EXPECT_EQ(createFX(2, name, &group), nullptr);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(group, -7);
}

TEST(EffectRegistry, FilledInIdOrder)
{
    VsEffectRegistry::registerAll();
    // The second call must add no entries: the count below stays at 28.
    VsEffectRegistry::registerAll();
    ASSERT_EQ(VsEffectRegistry::getCount(), 28);
    EXPECT_STREQ(VsEffectRegistry::getName(0), "Hall Reverb");
    EXPECT_EQ(VsEffectRegistry::getGroup(7), 3);
    EXPECT_STREQ(VsEffectRegistry::getName(7), "Chorus");
    EXPECT_STREQ(VsEffectRegistry::getName(28), "");
    EXPECT_EQ(VsEffectRegistry::getGroup(-1), -1);
    EXPECT_EQ(VsEffectRegistry::createEffectByName("tape delay"), nullptr);
    EXPECT_EQ(VsEffectRegistry::createEffectByName(""), nullptr);
    EXPECT_EQ(VsEffectRegistry::createEffectByName(nullptr), nullptr);
}

// Inside the scope the processor flushes denormals, in the caller's rounding;
// afterwards the caller's mode is back as it was, whichever of the two flags
// it had set already (with both set the scope writes nothing).
TEST(FxDenormalScope, FlushesInsideAndGivesTheCallersModeBack)
{
    const unsigned before = _mm_getcsr();
    for (const unsigned flags : {0u, 0x8000u, 0x0040u, 0x8040u}) {
        for (const unsigned rounding : {0x0000u, 0x2000u}) { // nearest, down
            // The mask clears flush-to-zero (0x8000), denormals-are-zero (0x0040), the rounding
            // field (0x6000) and the six sticky exception bits (0x3F). The comparisons leave those
            // sticky bits out, since any float operation may set them.
            const unsigned caller = (before & ~0xE07Fu) | flags | rounding;
            _mm_setcsr(caller);
            {
                // Lives only to the end of this block, so its destructor has run before the next
                // check reads the register.
                FxDenormalScope scope;
                EXPECT_EQ(_mm_getcsr() & ~0x3Fu, (caller | 0x8040u) & ~0x3Fu) << std::hex << caller;
            }
            EXPECT_EQ(_mm_getcsr() & ~0x3Fu, caller & ~0x3Fu) << std::hex << caller;
        }
    }
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this restore and later
    // tests keep their float mode.
    _mm_setcsr(before);
}

} // namespace
