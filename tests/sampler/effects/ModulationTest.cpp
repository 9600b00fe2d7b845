#include "sampler/effects/FX_Chorus.h"
#include "sampler/effects/FX_DeepPhaser.h"
#include "sampler/effects/FX_Ensemble.h"
#include "sampler/effects/FX_Flanger.h"
#include "sampler/effects/FX_Phaser.h"
#include "sampler/effects/FX_QuadChorus.h"
#include "sampler/effects/FX_SpaceChorus.h"
#include "tests/sampler/effects/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace modulationtest {

namespace {

float tone(int32_t i)
{
    return 0.5f * std::sin(float(i) * 0.031f) + 0.25f * std::sin(float(i) * 0.0071f);
}

TEST(Phaser, LowRatesBehaveAsTwentyKilohertz)
{
    FX_Phaser slow, ref;
    slow.setSampleRate(8000.0f);
    ref.setSampleRate(20000.0f);
    slow.setParameter(4, 0.6f);
    ref.setParameter(4, 0.6f);
    const FxRun a = runFx(slow, 4096, tone);
    const FxRun b = runFx(ref, 4096, tone);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST(Phaser, StereoHalfPeriodAndDepthZero)
{
    // Stereo 0.5 puts the right channel half a period behind; with Stereo 0 both match.
    FX_Phaser same;
    same.setSampleRate(44100.0f);
    same.setParameter(5, 0.0f);
    const FxRun s = runFx(same, 8192, tone);
    EXPECT_EQ(s.left, s.right);
    FX_Phaser half;
    half.setSampleRate(44100.0f);
    const FxRun h = runFx(half, 8192, tone);
    EXPECT_NE(h.left, h.right);
    // Depth 0 holds the coefficient: the sweep's speed no longer matters.
    FX_Phaser a, b;
    for (FX_Phaser* p : {&a, &b}) {
        p->setSampleRate(44100.0f);
        p->setParameter(3, 0.0f);
    }
    b.setParameter(2, 1.0f);
    EXPECT_EQ(runFx(a, 4096, tone).left, runFx(b, 4096, tone).left);
}

TEST(Modulation, MixZeroPassesTheInput)
{
    std::unique_ptr<FX> all[] = {std::make_unique<FX_Flanger>(), std::make_unique<FX_Chorus>(), std::make_unique<FX_Ensemble>(),
                                 std::make_unique<FX_QuadChorus>(), std::make_unique<FX_SpaceChorus>()};
    for (auto& fx : all) {
        fx->setSampleRate(44100.0f);
        fx->setParameter(0, 0.0f);
        const FxRun out = runFx(*fx, 8192, tone);
        char name[100] = {};
        fx->getParameterName(-1, name);
        for (int32_t i = 0; i < 8192; ++i)
            ASSERT_EQ(out.left[size_t(i)], tone(i)) << name << " at " << i;
    }
    // The phaser's dry path carries the 1e-8 offset.
    FX_Phaser p;
    p.setSampleRate(44100.0f);
    p.setParameter(0, 0.0f);
    const FxRun out = runFx(p, 4096, tone);
    for (int32_t i = 0; i < 4096; ++i)
        ASSERT_NEAR(out.left[size_t(i)], tone(i), 2e-8f);
}

TEST(Chorus, MixOneIsHalfOfEachTap)
{
    FX_Chorus c;
    c.setSampleRate(44100.0f);
    c.setParameter(0, 1.0f);
    c.setParameter(3, 0.0f); // no sweep: both taps settle at the pre-delay of one sample
    const FxRun out = runFx(c, 4096, tone);
    // Each tap reads the mono sum (2 x input) one sample late; half of it is the input itself.
    for (int32_t i = 2048; i < 4096; ++i)
        EXPECT_NEAR(out.left[size_t(i)], tone(i - 1), 1e-3f) << i;
}

TEST(Chorus, AmplitudeFollowsRateAndDepth)
{
    FX_Chorus c;
    c.setSampleRate(44100.0f);
    c.setParameter(3, 1.0f);
    c.setParameter(2, 1.0f); // 20 Hz
    EXPECT_NEAR(c.amplitude(), 0.0005f * 44100.0f, 1e-3f);
    c.setParameter(2, 0.0f); // 0.05 Hz: capped
    EXPECT_NEAR(c.amplitude(), 0.012f * 44100.0f, 1e-3f);
    c.setParameter(3, 0.5f);
    EXPECT_NEAR(c.amplitude(), 0.012f * 44100.0f * 0.25f, 1e-3f);
}

TEST(Ensemble, DepthZeroStillModulatesAndWidthZeroIsMono)
{
    FX_Ensemble e;
    e.setSampleRate(44100.0f);
    e.setParameter(3, 0.0f);
    EXPECT_FLOAT_EQ(e.amplitude(), 0.071f);
    const FxRun out = runFx(e, 4096, tone);
    EXPECT_EQ(out.left, out.right); // width 0 by default and equal inputs
}

TEST(Flanger, SameRateClearsTheBufferAndRestartsTheSweep)
{
    FX_Flanger f;
    f.setSampleRate(44100.0f);
    const FxRun first = runFx(f, 4096, tone);
    runFx(f, 3072, tone); // an even number of blocks: the offset's sign comes back
    f.setSampleRate(44100.0f);
    const FxRun again = runFx(f, 4096, tone);
    EXPECT_EQ(first.left, again.left);
}

TEST(Flanger, ReadPositionNeverRunsAhead)
{
    // With the maximum rate and depth the delay target swings widely; the
    // output must still be a bounded, finite function of the input.
    FX_Flanger f;
    f.setSampleRate(44100.0f);
    f.setParameter(2, 1.0f);
    f.setParameter(3, 1.0f);
    f.setParameter(4, 1.0f);
    const FxRun out = runFx(f, 44100, tone);
    for (float y : out.left)
        ASSERT_LT(std::fabs(y), 50.0f);
}

TEST(Modulation, ChorusPreDelayZeroKeepsOneSample)
{
    // A target delay of at least one sample: the tap never reads the sample being written.
    FX_QuadChorus q;
    q.setSampleRate(44100.0f);
    q.setParameter(0, 1.0f);
    q.setParameter(3, 0.0f);
    const FxRun out = runFx(q, 2048, impulseAt0());
    EXPECT_EQ(out.left[0], 0.0f);
}

TEST(Modulation, Names)
{
    std::pair<std::unique_ptr<FX>, const char*> all[] = {
        {std::make_unique<FX_Phaser>(), "Phaser"},           {std::make_unique<FX_DeepPhaser>(), "Deep Phaser"},
        {std::make_unique<FX_Flanger>(), "Flanger"},         {std::make_unique<FX_Chorus>(), "Chorus"},
        {std::make_unique<FX_Ensemble>(), "Ensemble"},       {std::make_unique<FX_QuadChorus>(), "Quad Chorus"},
        {std::make_unique<FX_SpaceChorus>(), "Space Chorus"},
    };
    for (auto& [fx, name] : all) {
        char text[100] = {};
        fx->getParameterName(-1, text);
        EXPECT_STREQ(text, name);
        fx->getParameterName(1, text);
        EXPECT_STREQ(text, "") << name;
        fx->setSampleRate(44100.0f);
        const FxRun out = runFx(*fx, 44100, impulseAt0());
        for (float y : out.left)
            ASSERT_TRUE(std::isfinite(y)) << name;
    }
}

} // namespace

} // namespace modulationtest
