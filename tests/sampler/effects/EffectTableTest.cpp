// Every effect type of the registry, through the same path the slots use.
#include "sampler/effects/FXWrapper.h"
#include "sampler/effects/FX_AmpSim.h"
#include "sampler/effects/FX_Chorus.h"
#include "sampler/effects/FX_Compressor.h"
#include "sampler/effects/FX_Degrade.h"
#include "sampler/effects/FX_Delay.h"
#include "sampler/effects/FX_Distort.h"
#include "sampler/effects/FX_EarlyRef.h"
#include "sampler/effects/FX_Enhancer.h"
#include "sampler/effects/FX_Ensemble.h"
#include "sampler/effects/FX_Flanger.h"
#include "sampler/effects/FX_Gate.h"
#include "sampler/effects/FX_HallRev.h"
#include "sampler/effects/FX_Limiter.h"
#include "sampler/effects/FX_Mod_L_R.h"
#include "sampler/effects/FX_MultiBand.h"
#include "sampler/effects/FX_NonLinRev.h"
#include "sampler/effects/FX_Overdrive.h"
#include "sampler/effects/FX_PanTrem.h"
#include "sampler/effects/FX_ParaEQ.h"
#include "sampler/effects/FX_Phaser.h"
#include "sampler/effects/FX_Rotary.h"
#include "sampler/effects/FX_ShelfEQ.h"
#include "sampler/effects/FX_Stereo.h"
#include "sampler/effects/FX_StereoDel.h"
#include "sampler/effects/FX_TalkBox.h"
#include "sampler/effects/FX_TapeDel.h"
#include "sampler/effects/FX_Wah.h"
#include "sampler/effects/VsEffectPreset.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/files/VstFileStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace {

// What the registry should report for one type. The position in the table is meant to equal the
// registry index, so the test parameter serves for both. The type_info objects live as long as the
// program, which makes the reference member sound.
struct Row
{
    int32_t id;
    const char* name;
    int32_t group;
    const std::type_info& cls;
};

// Keep the rows in ascending id order: the last test compares them with the registry position by
// position, and it also expects Tape Delay at index 6.
const Row kRows[] = {
    {1, "Hall Reverb", 0, typeid(FX_HallRev)},
    {5, "Non-Linear Reverb", 0, typeid(FX_NonLinRev)},
    {6, "Early Reflection", 0, typeid(FX_EarlyRef)},
    {10, "Delay", 1, typeid(FX_Delay)},
    {11, "Stereo Delay", 1, typeid(FX_StereoDel)},
    {12, "Long Delay", 1, typeid(FX_LongDel)},
    {13, "Tape Delay", 1, typeid(FX_TapeDel)},
    {20, "Chorus", 3, typeid(FX_Chorus)},
    {23, "Ensemble", 3, typeid(FX_Ensemble)},
    {30, "Flanger", 3, typeid(FX_Flanger)},
    {40, "Phaser", 3, typeid(FX_Phaser)},
    {50, "Pan / Tremolo", 3, typeid(FX_PanTrem)},
    {51, "Stereo Width", 3, typeid(FX_Stereo)},
    {55, "Rotary Speaker", 1, typeid(FX_Rotary)},
    {71, "Wah Pedal", 2, typeid(FX_Wah)},
    {72, "TalkBox", 2, typeid(FX_TalkBox)},
    {80, "Shelf EQ", 2, typeid(FX_ShelfEQ)},
    {81, "Parametric EQ", 2, typeid(FX_ParaEQ)},
    {85, "Enhancer", 5, typeid(FX_Enhancer)},
    {90, "Limiter", 5, typeid(FX_Limiter)},
    {91, "Compressor", 5, typeid(FX_Compressor)},
    {92, "Multiband", 5, typeid(FX_MultiBand)},
    {95, "Gate", 5, typeid(FX_Gate)},
    {100, "Distortion", 4, typeid(FX_Distort)},
    {101, "Overdrive", 4, typeid(FX_Overdrive)},
    {102, "Bit Reduction", 4, typeid(FX_Degrade)},
    {103, "Amp Simulator", 4, typeid(FX_AmpSim)},
    {110, "Modulate L/R", 4, typeid(FX_Mod_L_R)},
};
constexpr int32_t kRowCount = int32_t(sizeof kRows / sizeof kRows[0]);

constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 64;

// Takes over the reference the caller got from the registry and releases it at the end of the
// scope, also when an ASSERT leaves the test early. Null is allowed, so the result can be wrapped
// before it is checked.
struct EffectRef
{
    explicit EffectRef(VsEffect* e) : effect(e) {}
    ~EffectRef()
    {
        if (effect)
            effect->release();
    }
    VsEffect* effect;
};

// Runs blocks of the given input through the effect; the callback sees each output block.
template <class Input, class Check>
void run(VsEffect& effect, int32_t frames, Input input, Check check)
{
    float l[kBlock], r[kBlock];
    float* pair[2] = {l, r};
    // Whole blocks are processed, so the length is rounded up: 44100 frames run as 690 blocks, or
    // 44160 frames. The effect works in place, and the callback reads the output from the same
    // arrays, with the position of the block's first frame.
    for (int32_t done = 0; done < frames; done += kBlock) {
        for (int32_t i = 0; i < kBlock; ++i)
            l[i] = r[i] = input(done + i);
        effect.process(pair, kBlock, 120.0, 0.0);
        check(done, l, r);
    }
}

class EffectTable : public ::testing::TestWithParam<int32_t>
{
protected:
    static void SetUpTestSuite() { VsEffectRegistry::registerAll(); }
    const Row& row() const { return kRows[GetParam()]; }
};

TEST_P(EffectTable, NameGroupAndClass)
{
    const int32_t index = GetParam();
    EXPECT_STREQ(VsEffectRegistry::getName(index), row().name);
    EXPECT_EQ(VsEffectRegistry::getGroup(index), row().group);
    EXPECT_EQ(VsEffectRegistry::getId(index), row().id);
    char name[100] = {};
    int32_t group = -1;
    // Given a name buffer, createFX() just fills in the name and group and returns null instead of
    // creating an object.
    EXPECT_EQ(createFX(row().id, name, &group), nullptr);
    EXPECT_STREQ(name, row().name);
    EXPECT_EQ(group, row().group);

    EffectRef ref(VsEffectRegistry::createEffect(index));
    ASSERT_NE(ref.effect, nullptr);
    EXPECT_EQ(ref.effect->getName(), VsEffectRegistry::getName(index)) << "the registry's own text, not a copy";
    auto* wrapper = static_cast<FXWrapper*>(ref.effect);
    ASSERT_NE(wrapper->getFX(), nullptr);
    // typeid gives the class of the actual object only through a reference or a dereferenced
    // pointer; applied to the pointer itself it would yield the pointer's type for each row.
    const FX& fx = *wrapper->getFX();
    EXPECT_TRUE(typeid(fx) == row().cls) << typeid(fx).name();
    EXPECT_FALSE(ref.effect->isActive());
    EXPECT_GT(ref.effect->getNumParameters(), 0);
    for (int32_t i = 0; i < ref.effect->getNumParameters(); ++i) {
        // Zero-filled, so a call that writes nothing leaves an empty string and fails the check.
        char text[100] = {};
        ref.effect->getParameterName(i, text);
        EXPECT_NE(text[0], 0) << "visible parameter " << i;
        char display[100] = {};
        ref.effect->getParameterDisplay(i, display);
        EXPECT_NE(display[0], 0) << "display of parameter " << i;
    }
}

TEST_P(EffectTable, DefaultPresetRoundTrip)
{
    EffectRef ref(VsEffectRegistry::createEffect(GetParam()));
    ASSERT_NE(ref.effect, nullptr);
    VsEffectPreset preset;
    ref.effect->makePreset(preset);
    EXPECT_STREQ(preset.getEffectName(), row().name);
    EXPECT_EQ(preset.getCount(), ref.effect->getNumParameters());

    VstMemoryStream stream;
    stream.setByteSwapped(true);
    ASSERT_TRUE(preset.write(stream));
    stream.rewind();
    VsEffectPreset back;
    ASSERT_TRUE(back.read(stream));
    EXPECT_TRUE(back.equals(preset));
    // Reading must consume exactly what was written, or whatever follows a preset in a longer
    // stream would be read from the wrong place.
    EXPECT_EQ(stream.tell(), stream.getSize());

    EffectRef other(VsEffectRegistry::createEffect(GetParam()));
    // A new effect already holds the defaults, so applying the default preset would prove nothing.
    // Moving the parameters away first means that applyPreset() has to bring them back.
    for (int32_t i = 0; i < other.effect->getNumParameters(); ++i)
        other.effect->setParameter(i, 0.123f);
    EXPECT_TRUE(other.effect->applyPreset(back));
    VsEffectPreset applied;
    other.effect->makePreset(applied);
    EXPECT_TRUE(applied.equals(preset));
}

TEST_P(EffectTable, SilenceInSilenceOut)
{
    EffectRef ref(VsEffectRegistry::createEffect(GetParam()));
    ref.effect->setSampleRate(kRate, kBlock);
    ref.effect->setActive(true);
    float peak = 0;
    run(*ref.effect, int32_t(kRate), [](int32_t) { return 0.0f; }, [&](int32_t, const float* l, const float* r) {
        for (int32_t i = 0; i < kBlock; ++i)
            peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
    });
    // The bound is -100 dB: a tiny residue may remain, but no audible noise or offset.
    EXPECT_LT(peak, 1e-5f);
}

TEST_P(EffectTable, ImpulseDecaysBoundedWithoutNaNOrDenormals)
{
    EffectRef ref(VsEffectRegistry::createEffect(GetParam()));
    ref.effect->setSampleRate(kRate, kBlock);
    ref.effect->setActive(true);
    float peak = 0;
    int32_t bad = 0, subnormal = 0;
    // Overwritten by each later sample above the threshold, so it ends as the position of the last
    // loud frame; it stays 0 if there is none.
    int32_t lastLoud = 0;
    // Thirty seconds are 1,323,000 frames, and the last loud sample must come before frame
    // 1,278,900. An effect with feedback therefore has 29 seconds to die away at its default
    // settings.
    const int32_t total = int32_t(kRate) * 30;
    run(*ref.effect, total, [](int32_t i) { return i == 0 ? 1.0f : 0.0f; }, [&](int32_t at, const float* l, const float* r) {
        for (int32_t i = 0; i < kBlock; ++i) {
            for (float y : {l[i], r[i]}) {
                // NaN and infinity are sorted out first, so the subnormal check sees finite
                // values.
                if (!std::isfinite(y))
                    ++bad;
                else if (std::fpclassify(y) == FP_SUBNORMAL)
                    ++subnormal;
                peak = std::max(peak, std::fabs(y));
                if (std::fabs(y) > 1e-5f)
                    lastLoud = at + i;
            }
        }
    });
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(subnormal, 0);
    EXPECT_LT(peak, 16.0f);
    EXPECT_LT(lastLoud, total - int32_t(kRate)) << "still sounding in the last second";
}

TEST_P(EffectTable, NonFiniteInputNeverReachesTheState)
{
    EffectRef ref(VsEffectRegistry::createEffect(GetParam()));
    ref.effect->setSampleRate(kRate, kBlock);
    ref.effect->setActive(true);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
    int32_t bad = 0;
    // The special values come in frames 0 to 2, followed by a pulse of 0.5 at 100, 200 and so on.
    // A NaN that got into a filter or delay line would keep circulating, so the clean frames that
    // follow are what reveal it.
    run(*ref.effect, int32_t(kRate) / 2, [&](int32_t i) { return i < 3 ? specials[i] : (i % 100 == 0 ? 0.5f : 0.0f); },
        [&](int32_t, const float* l, const float* r) {
            for (int32_t i = 0; i < kBlock; ++i)
                bad += !std::isfinite(l[i]) + !std::isfinite(r[i]);
        });
    EXPECT_EQ(bad, 0);
}

TEST_P(EffectTable, ParameterExtremesStayFinite)
{
    for (float v : {0.0f, 1.0f}) {
        // A new effect per pass, so the state built up with the parameters at 0 cannot affect the
        // pass at 1.
        EffectRef ref(VsEffectRegistry::createEffect(GetParam()));
        ref.effect->setSampleRate(kRate, kBlock);
        for (int32_t i = 0; i < ref.effect->getNumParameters(); ++i)
            ref.effect->setParameter(i, v);
        ref.effect->setActive(true);
        int32_t bad = 0;
        run(*ref.effect, int32_t(kRate), [](int32_t i) { return std::sin(float(i) * 0.05f) * 0.5f; },
            [&](int32_t, const float* l, const float* r) {
                // Comparing NaN with 1e3 is false, so it needs the separate isfinite test. The
                // bound catches output that grows without yet overflowing.
                for (int32_t i = 0; i < kBlock; ++i)
                    bad += !std::isfinite(l[i]) + !std::isfinite(r[i]) + (std::fabs(l[i]) > 1e3f) + (std::fabs(r[i]) > 1e3f);
            });
        EXPECT_EQ(bad, 0) << "all parameters at " << v;
    }
}

// GoogleTest takes letters, digits and underscores in test names and needs them unique, so other
// characters are dropped: "Pan / Tremolo" becomes "PanTremolo". The cast is needed because
// isalnum() is undefined for negative char values.
std::string rowName(const ::testing::TestParamInfo<int32_t>& info)
{
    std::string s;
    for (const char* p = kRows[info.param].name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            s += *p;
    return s;
}

// The range excludes its end, so the parameters are the table indices 0 to kRowCount - 1.
INSTANTIATE_TEST_SUITE_P(AllTypes, EffectTable, ::testing::Range(0, kRowCount), rowName);

TEST(EffectRegistry, HoldsExactlyTheTableInIdOrder)
{
    // The registry may already have been filled by the suite above. The exact count that follows
    // therefore also requires that registering again adds no duplicates.
    VsEffectRegistry::registerAll();
    ASSERT_EQ(VsEffectRegistry::getCount(), kRowCount);
    for (int32_t i = 0; i < kRowCount; ++i)
        EXPECT_EQ(VsEffectRegistry::getId(i), kRows[i].id);
    EffectRef tape(VsEffectRegistry::createEffectByName("Tape Delay"));
    ASSERT_NE(tape.effect, nullptr);
    // Compares pointers, not text: the lookup by name has to arrive at the same registry entry as
    // index 6.
    EXPECT_EQ(tape.effect->getName(), VsEffectRegistry::getName(6));
    // Ids between the table's are empty.
    for (int32_t id = 0; id <= 120; ++id) {
        bool known = false;
        for (const Row& r : kRows)
            known = known || r.id == id;
        char name[100] = {};
        createFX(id, name, nullptr);
        EXPECT_EQ(name[0] != 0, known) << id;
    }
}

} // namespace
