/*
 * Checks the delay effects by pushing a single impulse through them and finding the sample where
 * its echo comes out, then comparing that position with the tap lengths the effect reports. Most
 * tests drive the FX object directly, while the tempo tests go through the registry and its
 * wrapper, since that path also takes a tempo. Parameters are plain indices set to values from 0
 * to 1, and the sample rate is set first because the expected tap lengths are counted in samples.
 */
#include "sampler/effects/FXWrapper.h"
#include "sampler/effects/FX_Delay.h"
#include "sampler/effects/FX_StereoDel.h"
#include "sampler/effects/FX_TapeDel.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "tests/sampler/effects/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string display(FX& fx, int32_t index)
{
    // The zero fill keeps the text terminated even if the effect writes nothing for this index.
    char text[100] = {};
    fx.getParameterDisplay(index, text);
    return text;
}

TEST(Delay, LineLengthsAtCdRate)
{
    // The expected lengths are seconds times the rate: 1.51 s, 4.01 s, 1.5 s and 3.01 s at 44100
    // give 66591, 176841, 66150 and 132741 samples.
    FX_Delay d;
    d.setSampleRate(44100.0f);
    EXPECT_EQ(d.bufferLength(), 66591);
    FX_LongDel ld;
    ld.setSampleRate(44100.0f);
    EXPECT_EQ(ld.bufferLength(), 176841);
    FX_StereoDel sd;
    sd.setSampleRate(44100.0f);
    EXPECT_EQ(sd.bufferFrames(), 66150);
    FX_TapeDel td;
    td.setSampleRate(44100.0f);
    EXPECT_EQ(td.tapeLength(), 132741);
    EXPECT_FLOAT_EQ(td.maxFlutter(), 5.5125f);
}

TEST(Delay, EchoArrivesAfterTheDelayInSamples)
{
    FX_Delay d;
    d.setSampleRate(44100.0f);
    d.setParameter(0, 1.0f); // wet only
    d.setParameter(3, 0.0f); // no feedback
    // The time parameter is left at its default here. A setting of 0.25 gives 66590 * (0.25 *
    // 0.999 + 0.001) = 16697.4, cut to 16697 samples, and 16697 / 44100 is the 0.379 s shown.
    EXPECT_EQ(d.leftDelay(), 16697);
    EXPECT_EQ(d.rightDelay(), 16697);
    EXPECT_EQ(display(d, 2), "0.379 s");
    const FxRun out = runFx(d, 20000, impulseAt0());
    EXPECT_EQ(firstAbove(out.left, 0.5f), 16697);
    EXPECT_EQ(firstAbove(out.right, 0.5f), 16697);
    EXPECT_NEAR(out.left[16697], 1.0f, 1e-6f);
}

TEST(Delay, BalanceShortensTheNearSide)
{
    FX_Delay d;
    d.setSampleRate(44100.0f);
    d.setParameter(4, 0.75f);
    const int32_t a = d.leftDelay();
    EXPECT_EQ(a, 16697);
    // Above the middle, balance leaves the left tap alone and scales the right one: 0.75 * 16697.4
    // is 12523 after the cut. At 0.25 the two sides swap roles. The scaling comes before the cut
    // to a whole number, so the order of the factors matters here.
    EXPECT_EQ(d.rightDelay(), int32_t(0.75f * (66590.0f * (0.25f * 0.999f + 0.001f))));
    d.setParameter(4, 0.25f);
    EXPECT_EQ(d.rightDelay(), 16697);
    EXPECT_EQ(d.leftDelay(), int32_t(0.75f * (66590.0f * (0.25f * 0.999f + 0.001f))));
    // Each channel's echo comes at its own tap.
    d.setParameter(0, 1.0f);
    d.setParameter(3, 0.0f);
    const FxRun out = runFx(d, 20000, impulseAt0());
    EXPECT_EQ(firstAbove(out.left, 0.5f), d.leftDelay());
    EXPECT_EQ(firstAbove(out.right, 0.5f), d.rightDelay());
}

// A synced delay's length at a tempo, through the adapter that passes the host tempo on.
TEST(Delay, SyncedLengthFollowsTheHostTempo)
{
    VsEffectRegistry::registerAll();
    struct Case
    {
        double tempo;
        float time;
        int32_t samples;
        const char* label;
    };
    // A quarter at 120 bpm lasts 0.5 s, so 22050 samples, and a sixty-fourth is a sixteenth of
    // that, 1378. The 8/4 case wants 176400 samples, more than the 66591 of the line; 88200 is
    // still too long, so it ends at 44100 while the label stays 8/4.
    const Case cases[] = {
        {120.0, 0.5f, 22050, "1/4"},
        {120.0, 1.0f, 44100, "8/4"}, // 176400 halved twice
        {120.0, 0.0f, 1378, "1/64"},
        {90.0, 0.5f, 29400, "1/4"},
        {140.0, 0.35f, 9450, "1/8"},
    };
    for (const Case& c : cases) {
        VsEffect* e = VsEffectRegistry::createEffectByName("Delay");
        ASSERT_NE(e, nullptr);
        // Both casts are unchecked. They hold only as long as the registry builds this name as an
        // FXWrapper around an FX_Delay.
        auto* fx = static_cast<FX_Delay*>(static_cast<FXWrapper*>(e)->getFX());
        e->setSampleRate(44100.0f, 64);
        e->setParameter(0, 1.0f);
        e->setParameter(1, 1.0f);
        e->setParameter(2, c.time);
        e->setParameter(3, 0.0f);
        // Only the first element becomes 1; the initializer sets the other 63 to zero, which makes
        // the block an impulse.
        float l[64] = {1.0f}, r[64] = {1.0f};
        float* pair[2] = {l, r};
        int32_t first = -1;
        // The search must run past the longest case, 44100 samples, so it gives up only at 50000.
        for (int32_t at = 0; at < 50000 && first < 0; at += 64) {
            e->process(pair, 64, c.tempo, 0.0);
            for (int32_t i = 0; i < 64 && first < 0; ++i)
                if (l[i] > 0.5f)
                    first = at + i;
            // The effect works in place, so these buffers now hold its output. Without clearing
            // them the echo would be fed back in as new input.
            std::fill(l, l + 64, 0.0f);
            std::fill(r, r + 64, 0.0f);
        }
        // One sample of slack covers rounding in the tempo arithmetic. The echo itself must then
        // match the reported tap exactly.
        EXPECT_NEAR(fx->leftDelay(), c.samples, 1) << c.tempo << " bpm, " << c.time;
        EXPECT_EQ(first, fx->leftDelay()) << c.tempo << " bpm, " << c.time;
        char text[100] = {};
        e->getParameterDisplay(2, text);
        EXPECT_STREQ(text, c.label);
        e->release();
    }
}

TEST(Delay, NoTempoKeepsTheLastOne)
{
    VsEffectRegistry::registerAll();
    VsEffect* e = VsEffectRegistry::createEffectByName("Long Delay");
    auto* fx = static_cast<FX_Delay*>(static_cast<FXWrapper*>(e)->getFX());
    e->setSampleRate(44100.0f, 64);
    e->setParameter(1, 1.0f);
    e->setParameter(2, 0.5f);
    float l[64] = {}, r[64] = {};
    float* pair[2] = {l, r};
    // No earlier block has supplied a tempo, so the result shows the value the effect starts with:
    // 22050 samples is a quarter at 120 bpm.
    e->process(pair, 64, 0.0, 0.0); // a host without transport
    EXPECT_EQ(fx->leftDelay(), 22050);
    e->release();
}

TEST(StereoDelay, FeedbackSignCrossesTheChannels)
{
    struct Case
    {
        float feedback;
        bool crossed;
    };
    // 0.5 gives e = 0: no feedback, and e not above 0 reads crosswise.
    for (const Case& c : {Case{0.0f, true}, Case{0.5f, true}, Case{1.0f, false}}) {
        FX_StereoDel d;
        d.setSampleRate(44100.0f);
        d.setParameter(0, 1.0f);
        d.setParameter(2, 0.1f);
        d.setParameter(3, c.feedback);
        const int32_t delay = d.leftDelay();
        // Input on the left channel only.
        FxRun out;
        // Three delays leave room for the first and second echo, which are read at delay and 2 *
        // delay.
        out.left.assign(size_t(3 * delay + 64), 0.0f);
        out.right.assign(out.left.size(), 0.0f);
        out.left[0] = 1.0f;
        for (size_t at = 0; at < out.left.size(); at += 64) {
            float* pair[2] = {out.left.data() + at, out.right.data() + at};
            // The length is seldom a multiple of 64, so the last block is cut to what remains and
            // process stays inside the vectors.
            d.process(pair, int32_t(std::min<size_t>(64, out.left.size() - at)), 0.0);
        }
        const float onLeft = std::fabs(out.left[size_t(delay)]);
        const float onRight = std::fabs(out.right[size_t(delay)]);
        if (c.crossed) {
            EXPECT_LT(onLeft, 1e-6f) << c.feedback;
            EXPECT_GT(onRight, 0.5f) << c.feedback;
        } else {
            EXPECT_GT(onLeft, 0.5f) << c.feedback;
            EXPECT_LT(onRight, 1e-6f) << c.feedback;
        }
        // The second echo may land on either channel depending on the crossing, so the magnitudes
        // of both are added. At either end of the feedback range 0.99 of the first echo returns.
        const float second = std::fabs(out.left[size_t(2 * delay)]) + std::fabs(out.right[size_t(2 * delay)]);
        if (c.feedback == 0.5f)
            EXPECT_LT(second, 1e-6f) << "no feedback";
        else
            EXPECT_NEAR(second, 0.99f, 1e-3f) << c.feedback;
    }
}

TEST(TapeDelay, HeadsAtZeroReadAnEighthOfTheTime)
{
    FX_TapeDel t;
    t.setSampleRate(44100.0f);
    const float d = t.delayTime();
    // The default time is 0.7875 s, or 34728.75 samples. An eighth of it, cut to a whole number,
    // puts the four heads at 4341.
    EXPECT_FLOAT_EQ(d, (0.25f * 2.95f + 0.05f) * 44100.0f);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(t.headOffset(k), int32_t(0.125f * d));
    EXPECT_EQ(display(t, 2), "0.788 s");
    EXPECT_EQ(display(t, 5), "12.5 %");
    t.setParameter(6, 1.0f);
    // Parameter 6 moves the second head, whose index is 1. At full setting it reads at the whole
    // delay time, 34728 samples.
    EXPECT_EQ(t.headOffset(1), int32_t(d));
}

TEST(TapeDelay, SilentHeadsThreeAndFourReachOnlyTheFeedback)
{
    FX_TapeDel t;
    t.setSampleRate(44100.0f);
    t.setParameter(0, 1.0f);
    t.setParameter(3, 0.0f);
    t.setParameter(5, 1.0f); // head 1 at the full time, heads 2 to 4 at an eighth
    const int32_t head1 = t.headOffset(0);
    const int32_t head2 = t.headOffset(1);
    const FxRun out = runFx(t, head1 + 2000, impulseAt0());
    // The record path's filters and the flutter ring smear the echo by a few samples.
    const int32_t left = firstAbove(out.left, 1e-3f);
    const int32_t right = firstAbove(out.right, 1e-3f);
    // Head 2 is heard on the left and head 1 on the right. Heads 3 and 4 sit at the same 4341
    // samples as head 2, so if they leaked into the right output it would start there, long before
    // head 1 at 34728, and the check on the right would fail.
    EXPECT_GE(left, head2);
    EXPECT_LE(left, head2 + 8);
    EXPECT_GE(right, head1);
    EXPECT_LE(right, head1 + 8);
}

TEST(Delay, DampingFromAlmostOneLeavesTheFeedbackUnfiltered)
{
    // Both values must behave alike, which shows that the filter drops out before the very end of
    // the range.
    for (float v : {0.98f, 1.0f}) {
        FX_Delay d;
        d.setSampleRate(44100.0f);
        d.setParameter(5, v);
        d.setParameter(0, 1.0f);
        d.setParameter(3, 1.0f);
        // The shortest time is 66590 * 0.001, cut to 66 samples, so two echoes fit into a short
        // run.
        d.setParameter(2, 0.0f);
        const int32_t delay = d.leftDelay();
        const FxRun out = runFx(d, 2 * delay + 64, impulseAt0());
        EXPECT_NEAR(out.left[size_t(delay)], 1.0f, 1e-6f);
        // Full feedback returns 0.995 of the echo. A filter still at work would spread the impulse
        // over neighbouring samples and lower this peak.
        EXPECT_NEAR(out.left[size_t(2 * delay)], 0.995f, 1e-6f);
    }
}

} // namespace
