/*
 * Runs the four reverb effects through runFx, which feeds them an input function of the sample
 * index and hands back the left and right output. Some tests compare delay lengths in samples with
 * fixed tables, others look at the rendered signal for its onset, its tail or an unchanged input.
 * Rendering tests set the sample rate first, then the parameters; the last one leaves the rate out
 * on purpose.
 */
#include "sampler/effects/FX_EarlyRef.h"
#include "sampler/effects/FX_HallRev.h"
#include "sampler/effects/FX_NonLinRev.h"
#include "sampler/effects/FX_Reverb.h"
#include "tests/sampler/effects/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(HallReverb, DelaysAtCdRate)
{
    FX_HallRev h;
    h.setSampleRate(44100.0f);
    // A tenth of a second at 44100 Hz, which leaves room for the longest comb delay of 3969
    // samples.
    EXPECT_EQ(h.bufferLength(), 4410);
    const int32_t combs[6] = {3969, 3663, 3460, 3104, 2849, 2544};
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(h.combDelay(k), combs[k]) << k;
    const int32_t diffuser[4] = {580, 436, 1131, 1547};
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(h.diffuserDelay(k), diffuser[k]) << k;
}

TEST(HallReverb, PreDelayMovesTheWetSignal)
{
    int32_t onset[2];
    for (int32_t i = 0; i < 2; ++i) {
        FX_HallRev h;
        h.setSampleRate(44100.0f);
        h.setParameter(0, 1.0f);
        // At 0 the wet signal starts at once, at 1 it starts 0.399 s later: 17595.9, cut to 17595
        // samples. The 20000 rendered samples are enough to contain that onset.
        h.setParameter(3, float(i));
        const FxRun out = runFx(h, 20000, impulseAt0());
        onset[i] = firstAbove(out.left, 1e-4f);
    }
    EXPECT_EQ(onset[0], 0);
    EXPECT_EQ(onset[1], int32_t(0.399f * 44100.0f));
}

TEST(NonLinearReverb, GateTapsAtFullTime)
{
    FX_NonLinRev n;
    n.setSampleRate(44100.0f);
    n.setParameter(2, 1.0f);
    int32_t taps[5];
    n.gateTaps(taps);
    // The later taps are fixed fractions of the first: 20160 / 10 = 2016, / 14 = 1440, / 16 =
    // 1260, / 18 = 1120.
    const int32_t expected[5] = {20160, 2016, 1440, 1260, 1120};
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(taps[k], expected[k]) << k;
}

TEST(NonLinearReverb, TailStopsAfterTheGateTime)
{
    FX_NonLinRev n;
    n.setSampleRate(44100.0f);
    n.setParameter(0, 1.0f);
    n.setParameter(2, 0.0f); // 50 ms gate
    const FxRun out = runFx(n, 44100, [](int32_t i) { return i < 64 ? 0.5f : 0.0f; });
    // Stays -1 for a silent output, so the lower bound below fails then too. The gate of 50 ms is
    // 2205 samples; the upper bound of 11025 leaves time for the decay.
    int32_t last = -1;
    for (size_t i = 0; i < out.left.size(); ++i)
        if (std::fabs(out.left[i]) > 1e-5f)
            last = int32_t(i);
    EXPECT_GT(last, 1000);
    EXPECT_LT(last, 44100 / 4);
}

TEST(EarlyReflection, TapDistancesAtTimeZero)
{
    FX_EarlyRef e;
    e.setSampleRate(44100.0f);
    e.setParameter(2, 0.0f);
    int32_t steps[5];
    e.tapSteps(steps);
    const int32_t expected[5] = {3, 2, 7, 10, 9};
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(steps[k], expected[k]) << k;
}

// With Mix 0 every reverb passes its input unchanged.
TEST(Reverbs, MixZeroPassesTheInput)
{
    std::unique_ptr<FX> all[] = {std::make_unique<FX_HallRev>(), std::make_unique<FX_NonLinRev>(), std::make_unique<FX_EarlyRef>(),
                                 std::make_unique<FX_Reverb>()};
    for (auto& fx : all) {
        fx->setSampleRate(44100.0f);
        fx->setParameter(0, 0.0f);
        auto input = [](int32_t i) { return std::sin(float(i) * 0.01f); };
        const FxRun out = runFx(*fx, 8192, input);
        char name[100] = {};
        fx->getParameterName(-1, name);
        for (int32_t i = 0; i < 8192; ++i) {
            // Compared for exact equality, so even a rounding error from adding a wet part of zero
            // level would fail.
            ASSERT_EQ(out.left[size_t(i)], input(i)) << name << " at " << i;
            ASSERT_EQ(out.right[size_t(i)], input(i)) << name << " at " << i;
        }
    }
}

TEST(Reverbs, NamesAndDisplays)
{
    struct Case
    {
        std::unique_ptr<FX> fx;
        const char* name;
        const char* time;
    };
    Case cases[] = {
        {std::make_unique<FX_HallRev>(), "Hall Reverb", "1.69 s"},
        {std::make_unique<FX_NonLinRev>(), "Non-Linear Reverb", "0.28 s"},
        {std::make_unique<FX_EarlyRef>(), "Early Reflection", "62 ms"},
        {std::make_unique<FX_Reverb>(), "Reverb", "1.69 s"},
    };
    for (Case& c : cases) {
        char text[100] = {};
        c.fx->getParameterName(-1, text);
        EXPECT_STREQ(text, c.name);
        c.fx->getParameterDisplay(2, text);
        EXPECT_STREQ(text, c.time) << c.name;
        // text still holds the time string, so reading "" afterwards shows that a hidden parameter
        // writes an empty name instead of leaving the buffer alone.
        c.fx->getParameterName(1, text);
        EXPECT_STREQ(text, "") << c.name << ": parameter 1 is hidden";
    }
}

TEST(Reverbs, PassThroughBeforeTheSampleRate)
{
    FX_HallRev h;
    const FxRun out = runFx(h, 256, impulseAt0());
    EXPECT_EQ(out.left[0], 1.0f);
    // Leaves out the impulse itself; firstAbove answers -1 when no sample exceeds the threshold.
    EXPECT_EQ(firstAbove(std::vector<float>(out.left.begin() + 1, out.left.end()), 0.0f), -1);
}

} // namespace
