// Equalisers, enhancer, wah, talk box, distortion, overdrive, bit reduction
// and amplifier: measured responses and the texts users read.
#include "FxSignalTestSupport.h"

#include "sampler/effects/FX_AmpSim.h"
#include "sampler/effects/FX_Degrade.h"
#include "sampler/effects/FX_Distort.h"
#include "sampler/effects/FX_Enhancer.h"
#include "sampler/effects/FX_Overdrive.h"
#include "sampler/effects/FX_ParaEQ.h"
#include "sampler/effects/FX_ShelfEQ.h"
#include "sampler/effects/FX_TalkBox.h"
#include "sampler/effects/FX_Wah.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>

namespace effectstonetest {

namespace {

using namespace fxtest;

constexpr float kRate = 44100.0f;
constexpr float kTwoPi = 6.28318531f;

// Inverts hz = exp(6.2383 v + 3.442), the parameter's frequency curve. 1000 Hz gives (6.908 -
// 3.442) / 6.2383 = 0.556; the range 0 to 1 spans about 31 Hz to 16 kHz.
float frequencyValue(float hz)
{
    return (std::log(hz) - 3.442f) / 6.2383f;
}

TEST(FxParaEQ, GainAtTheCentreFrequencyIsTheBandsGain)
{
    struct Case
    {
        // The tolerance is in dB and is wider for the cuts than for the boosts.
        float gainDb, hz, width;
        double tolerance;
    };
    const Case cases[] = {
        {12.0f, 1000.0f, 0.5f, 0.3}, {20.0f, 100.0f, 0.0f, 0.3}, {12.0f, 5000.0f, 1.0f, 0.3},
        {-12.0f, 1000.0f, 0.5f, 1.0}, {-12.0f, 5000.0f, 1.0f, 0.5}, {-20.0f, 5000.0f, 1.0f, 1.0},
    };
    for (const Case& c : cases) {
        FX_ParaEQ fx;
        fx.setSampleRate(kRate);
        fx.setParameter(5, 0.5f); // band 2 flat
        // Maps -20 to +20 dB onto 0 to 1: +12 dB becomes 32 / 40 = 0.8.
        fx.setParameter(2, (c.gainDb + 20.0f) / 40.0f);
        fx.setParameter(3, frequencyValue(c.hz));
        fx.setParameter(4, c.width);
        EXPECT_NEAR(sineGainDb(fx, c.hz, 0.1f, kRate), c.gainDb, c.tolerance) << c.gainDb << " dB at " << c.hz;
        // Three octaves away a band of at most an octave hardly acts.
        if (c.width > 0.5f)
            continue;
        // A second effect with the same settings starts without the filter state left by the first
        // measurement.
        FX_ParaEQ away;
        away.setSampleRate(kRate);
        for (int32_t i : {2, 3, 4, 5})
            away.setParameter(i, fx.getParameter(i));
        // A factor of eight is three octaves: the 1000 Hz band is measured at 8000 Hz, the 100 Hz
        // band at 800 Hz.
        EXPECT_NEAR(sineGainDb(away, c.hz > 2000.0f ? c.hz / 8.0f : c.hz * 8.0f, 0.1f, kRate), 0.0, 1.5) << c.hz;
    }
}

TEST(FxParaEQ, FlatSettingsLeaveTheAudioAloneAndOutputAloneOnlyScales)
{
    FX_ParaEQ fx;
    fx.setSampleRate(kRate);
    fx.setParameter(5, 0.5f);
    EXPECT_EQ(fx.activeBands(), 1); // the change is seen at the next block
    Stereo s(4096);
    s.left = sine(1000.0f, 0.5f, kRate, s.size());
    s.right = sine(300.0f, 0.5f, kRate, s.size());
    const Stereo in = s;
    run(fx, s);
    EXPECT_EQ(fx.activeBands(), 0);
    // Compared exactly: with no active band the samples must not pass through any arithmetic that
    // rounds.
    EXPECT_EQ(s.left, in.left);
    EXPECT_EQ(s.right, in.right);

    fx.setParameter(0, 0.8f); // +12 dB
    EXPECT_NEAR(sineGainDb(fx, 1000.0f, 0.1f, kRate), 12.0, 0.05);
    EXPECT_NEAR(sineGainDb(fx, 60.0f, 0.1f, kRate), 12.0, 0.05);
    // Both bands are still flat, but the output gain has to be applied, so one band stays active.
    EXPECT_EQ(fx.activeBands(), 1);
}

TEST(FxParaEQ, TheWidthTableIsReadUpToItsLastColumnAndRow)
{
    // 16 kHz at 32 kHz lies beyond the table's last column (0.4 of the rate).
    EXPECT_FLOAT_EQ(FX_ParaEQ::computeBand(1.0f, 1.0f, 0.0f, 32000.0f).g, 1.849f);
    // The column is 20 x frequency / rate: 20 x 16000 / 32000 = 10, held to the last column, 8.
    // The third argument, the width, then picks another entry in that column.
    EXPECT_FLOAT_EQ(FX_ParaEQ::computeBand(1.0f, 1.0f, 1.0f, 32000.0f).g, 1.508f);
    EXPECT_FLOAT_EQ(FX_ParaEQ::computeBand(0.0f, 1.0f, 1.0f, 32000.0f).g, 0.46f); // a cut at full width: last row
    // At 44.1 kHz it reads column 7.256.
    const float g = FX_ParaEQ::computeBand(1.0f, 1.0f, 0.0f, kRate).g;
    // Linear interpolation between column 7 (1.73) and column 8 (1.849): about 1.73 + 0.119 x
    // 0.256 = 1.760.
    EXPECT_NEAR(g, 1.73f + (1.849f - 1.73f) * (20.0f * std::exp(6.2383f + 3.442f) / kRate - 7.0f), 1e-4f);
}

TEST(FxParaEQ, Displays)
{
    FX_ParaEQ fx;
    fx.setParameter(3, 1.0f);
    fx.setParameter(6, 0.0f);
    fx.setParameter(7, 1.0f);
    EXPECT_EQ(parameterDisplay(fx, 3), "16.00 kHz");
    EXPECT_EQ(parameterDisplay(fx, 6), "31 Hz");
    EXPECT_EQ(parameterDisplay(fx, 7), "2.00 oct");
    // Parameter 5 was not set, so this is its default: the second band starts at full cut. That is
    // why the tests that want it flat set it to 0.5.
    EXPECT_EQ(parameterDisplay(fx, 5), "-20.0 dB");
}

TEST(FxShelfEQ, ShelvesBoostAndCutTheirEnds)
{
    // Each measurement gets a new effect with one parameter moved from its default. The low
    // amplitude of 0.05 leaves room for the boosts: +12 dB brings it to about 0.2, well below the
    // limit at full scale.
    auto gainDb = [](int32_t index, float v, float hz) {
        FX_ShelfEQ fx;
        fx.setSampleRate(kRate);
        fx.setParameter(index, v);
        return sineGainDb(fx, hz, 0.05f, kRate, 1.0);
    };
    EXPECT_NEAR(gainDb(2, 1.0f, 30.0f), 12.0, 0.5);
    EXPECT_NEAR(gainDb(2, 1.0f, 5000.0f), 0.0, 0.5);
    EXPECT_LT(gainDb(2, 0.0f, 30.0f), -20.0);
    EXPECT_GT(gainDb(3, 1.0f, 15000.0f), 12.0);
    EXPECT_NEAR(gainDb(3, 1.0f, 100.0f), 0.0, 0.1);
    EXPECT_LT(gainDb(3, 0.0f, 15000.0f), -12.0);
    EXPECT_NEAR(gainDb(0, 0.75f, 1000.0f), 6.0, 0.05); // Output +6 dB
}

TEST(FxShelfEQ, FlatAtTheMiddleAndLimitedToFullScale)
{
    FX_ShelfEQ fx;
    fx.setSampleRate(kRate);
    Stereo s(4096);
    s.left = sine(1000.0f, 0.5f, kRate, s.size());
    s.right = sine(50.0f, 0.5f, kRate, s.size());
    const Stereo in = s;
    run(fx, s);
    EXPECT_EQ(s.left, in.left);
    EXPECT_EQ(s.right, in.right);

    s.left = sine(1000.0f, 3.0f, kRate, s.size());
    s.right = s.left;
    // With a shelf raised the effect is no longer flat, and the sine of amplitude 3 must come out
    // clipped at exactly 1.
    fx.setParameter(2, 1.0f);
    run(fx, s);
    EXPECT_EQ(peak(s.left, 0, s.size()), 1.0);
}

TEST(FxShelfEQ, TrebleCoefficientIsCappedAtLowRates)
{
    FX_ShelfEQ fx;
    fx.setParameter(3, 1.0f);
    fx.setSampleRate(kRate);
    // 67000 / 44100 is about 1.519, below the cap of 1.6. At 41000 Hz the same formula would give
    // 1.634, so the cap takes over. The parameter is set before the rate, which shows that a new
    // rate updates the coefficient.
    EXPECT_FLOAT_EQ(fx.trebleCoefficient(), 67000.0f / kRate);
    fx.setSampleRate(41000.0f);
    EXPECT_EQ(fx.trebleCoefficient(), 1.6f);
}

TEST(FxEnhancer, EmphasisesHighsAndPassesThroughBelow34Kilohertz)
{
    FX_Enhancer hi, lo;
    hi.setSampleRate(kRate);
    lo.setSampleRate(kRate);
    // Two instances, so that neither measurement starts with the other's filter state.
    EXPECT_GT(sineGainDb(hi, 10000.0f, 0.1f, kRate), sineGainDb(lo, 1000.0f, 0.1f, kRate) + 1.0);

    FX_Enhancer fx;
    fx.setSampleRate(32000.0f);
    EXPECT_TRUE(fx.isBypassed());
    Stereo s(2048);
    s.left = sine(5000.0f, 0.5f, 32000.0f, s.size());
    s.right = s.left;
    const Stereo in = s;
    run(fx, s);
    EXPECT_EQ(s.left, in.left);
}

TEST(FxWah, PedalPositionTunesTheFilter)
{
    for (float pedal : {0.0f, 1.0f}) {
        FX_Wah fx;
        fx.setSampleRate(kRate);
        fx.setParameter(5, 0.5f); // Pedal Wah
        fx.setParameter(4, pedal);
        Stereo s(static_cast<size_t>(kRate));
        run(fx, s);
        // The coefficient is a frequency over the rate: 1700 / 44100 = 0.0385 with the heel down,
        // 14900 / 44100 = 0.338 with the toe down.
        EXPECT_NEAR(fx.filterCoefficient(), (pedal == 0.0f ? 1700.0f : 14900.0f) / kRate, 1e-5f) << pedal;
    }
    auto gainDb = [](float pedal, float hz) {
        FX_Wah fx;
        fx.setSampleRate(kRate);
        fx.setParameter(0, 1.0f);
        fx.setParameter(5, 0.5f);
        fx.setParameter(4, pedal);
        return sineGainDb(fx, hz, 0.05f, kRate, 1.0);
    };
    // Heel down the low notes pass and the highs are cut; toe down the highs come through.
    EXPECT_GT(gainDb(0.0f, 200.0f), gainDb(0.0f, 6000.0f) + 10.0);
    EXPECT_GT(gainDb(1.0f, 6000.0f), gainDb(0.0f, 6000.0f) + 10.0);
}

TEST(FxWah, LowRatesAndTheSyncedPhase)
{
    FX_Wah fx;
    fx.setSampleRate(8000.0f);
    // The rate is raised to 10000 Hz, and the coefficient follows the raised rate: 1700 / 10000 =
    // 0.17.
    EXPECT_EQ(fx.sampleRate, 10000.0f);
    EXPECT_FLOAT_EQ(fx.baseCoefficient(), 0.17f);

    // Synced at song position 0 the LFO starts every block at its offset less pi.
    fx.setParameter(1, 1.0f);
    fx.setParameter(7, 0.25f);
    // The second argument is beats per sample, worked out from the raised rate, not the 8000 Hz
    // asked for: 120 / 600000 = 0.0002, or 5000 samples to a beat.
    fx.setTempo(120.0f, 120.0f / (10000.0f * 60.0f));
    Stereo s(64);
    float* buffers[2] = {s.left.data(), s.right.data()};
    // A block of no frames sets the phase from the song position without moving it on, so the
    // start value can be read.
    fx.process(buffers, 0, 0.0);
    const float offset = (0.25f - 0.5f) * kTwoPi + 4.5f;
    EXPECT_FLOAT_EQ(fx.lfoPhase(), offset - 3.14159265f);
    // These 64 frames move the LFO on; the next block, again at position 0, must bring it back.
    // The phase comes from the song position, not from what was played before.
    fx.process(buffers, 64, 0.0);
    fx.process(buffers, 0, 0.0);
    EXPECT_FLOAT_EQ(fx.lfoPhase(), offset - 3.14159265f);
}

TEST(FxWah, Displays)
{
    FX_Wah fx;
    EXPECT_EQ(parameterDisplay(fx, 2), "1.00 Hz");
    fx.setParameter(1, 1.0f);
    // Parameter 2 keeps its value; switching sync on turns its text from a rate in Hz into a note
    // length.
    EXPECT_EQ(parameterDisplay(fx, 2), "1/4");
    EXPECT_EQ(parameterDisplay(fx, 3), "   0 %");
    EXPECT_EQ(parameterDisplay(fx, 5), "Auto Wah");
    fx.setParameter(5, 1.0f);
    EXPECT_EQ(parameterDisplay(fx, 5), "Mod Wah");
}

TEST(FxTalkBox, VowelPositionsWrapAroundTheFormantTable)
{
    // The table has 18 positions, so -1 + 18 = 17 and -37 + 3 x 18 = 17.
    EXPECT_FLOAT_EQ(FX_TalkBox::wrapPosition(-1.0f), 17.0f);
    EXPECT_FLOAT_EQ(FX_TalkBox::wrapPosition(-37.0f), 17.0f);
    EXPECT_FLOAT_EQ(FX_TalkBox::wrapPosition(5.5f), 5.5f);
    EXPECT_EQ(FX_TalkBox::wrapPosition(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // At 1e30 neighbouring floats lie far more than 18 apart, so no exact position is expected,
    // only one inside the table.
    for (float far : {-1e30f, 1e30f, -std::numeric_limits<float>::infinity()}) {
        const float x = FX_TalkBox::wrapPosition(far);
        EXPECT_TRUE(x >= 0.0f && x < 18.0f) << far;
    }

    struct Case
    {
        float vowel, f1, f2;
    };
    // The vowel value times 16 is the table position: 0.53125 x 16 = 8.5, halfway between two
    // entries.
    const Case cases[] = {
        {1.0f, 450.0f, 680.0f},                          // position 16
        {0.53125f, 480.0f, 1885.0f},                     // 8.5: between entries 8 and 9
        {0.0f, 300.0f, 900.0f},
    };
    for (const Case& c : cases) {
        FX_TalkBox fx;
        fx.setSampleRate(kRate);
        fx.setParameter(5, 0.5f); // no envelope term
        fx.setParameter(4, c.vowel);
        Stereo s(64);
        run(fx, s);
        // The formants are held in radians per sample: 450 Hz is 450 x 6.2832 / 44100, about
        // 0.0641.
        EXPECT_NEAR(fx.formant1(), c.f1 * kTwoPi / kRate, 1e-6f) << c.vowel;
        EXPECT_NEAR(fx.formant2(), c.f2 * kTwoPi / kRate, 1e-6f) << c.vowel;
    }
    FX_TalkBox fx;
    fx.setParameter(4, 1.0f);
    EXPECT_EQ(parameterDisplay(fx, 4), "OH");
}

TEST(FxDistort, MiddleToneDoesNotFilterAndDriveClips)
{
    FX_Distort fx;
    fx.setSampleRate(kRate);
    fx.setParameter(5, 0.5f);
    EXPECT_EQ(fx.toneCoefficient(), 1.0f);
    fx.setParameter(0, 1.0f);
    fx.setParameter(2, 0.0f); // drive 1
    fx.setParameter(4, 1.0f); // Out: 0.5
    Stereo s(2048);
    s.left = sine(3000.0f, 0.8f, kRate, s.size());
    s.right = s.left;
    const Stereo in = s;
    run(fx, s);
    for (size_t i = 0; i < s.size(); i += 37)
        EXPECT_NEAR(s.left[i], 0.5f * in.left[i], 1e-6f);

    // Drive 1 (x 992) clips every sample above 1/992: a sine becomes a square of the Out level.
    fx.setParameter(2, 1.0f);
    // Starts again from the clean input, as run() has overwritten s with the output.
    s = in;
    run(fx, s);
    // A square of level 0.5 has an RMS of 0.5, while the unclipped sine at half level would give
    // only 0.4 / 1.414 = 0.283. The first half of the run is left out.
    EXPECT_NEAR(rms(s.left, 1024, 2048), 0.5, 0.03);
}

TEST(FxDistortionFamily, MixZeroLeavesTheAudioUntouched)
{
    std::vector<std::unique_ptr<FX>> effects;
    effects.emplace_back(new FX_Distort);
    effects.emplace_back(new FX_Overdrive);
    effects.emplace_back(new FX_Degrade);
    effects.emplace_back(new FX_AmpSim);
    for (auto& fx : effects) {
        fx->setSampleRate(kRate);
        fx->setParameter(0, 0.0f);
        Stereo s(2048);
        // The channels differ, so that an effect that mixes them would be noticed: the amplifier
        // is set to Mono by default, yet must keep them apart here.
        s.left = sine(440.0f, 0.9f, kRate, s.size());
        s.right = sine(220.0f, 0.3f, kRate, s.size());
        const Stereo in = s;
        run(*fx, s);
        EXPECT_EQ(s.left, in.left) << parameterName(*fx, -1);
        EXPECT_EQ(s.right, in.right) << parameterName(*fx, -1);
    }
}

TEST(FxOverdrive, DefaultsGiveHalfTheDrySignal)
{
    FX_Overdrive fx;
    fx.setSampleRate(kRate);
    Stereo s(2048);
    s.left = sine(440.0f, 0.9f, kRate, s.size());
    s.right = s.left;
    const Stereo in = s;
    run(fx, s);
    // Equality can be exact because halving a float only changes its exponent.
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_EQ(s.left[i], 0.5f * in.left[i]) << i;
}

TEST(FxDegrade, LinearModeQuantisesToEvenSteps)
{
    for (float depth : {0.5f, 1.0f}) {
        // Depth 0.5 gives 6 + 5 = 11 bits and a step of 2^-9, about 0.002; depth 1 gives 16 bits
        // and a step of 2^-4 = 0.0625.
        const int32_t bits = 6 + int32_t(10.9f * depth);
        const double step = std::ldexp(1.0, bits - 20);
        FX_Degrade fx;
        fx.setSampleRate(kRate);
        fx.setParameter(0, 1.0f);
        fx.setParameter(2, 1.0f); // hold of one sample
        fx.setParameter(4, 1.0f); // no slew limit
        fx.setParameter(3, depth);
        // A slow ramp from -0.5 to 0.5, each level held long enough to settle.
        const int32_t levels = 200;
        std::set<float> outputs;
        for (int32_t k = 0; k < levels; ++k) {
            const float x = -0.5f + float(k) / float(levels);
            Stereo s(256);
            std::fill(s.left.begin(), s.left.end(), x);
            s.right = s.left;
            run(fx, s);
            // The last of the 256 samples is read, after the change from the previous level has
            // settled; the same effect runs through the whole ramp.
            const float q = s.left.back();
            // std::remainder gives the signed distance to the nearest multiple of the step, so a
            // value just below a multiple also counts as close.
            EXPECT_NEAR(std::remainder(double(q), step), 0.0, 1e-6) << x;
            // The output is rounded down, also below zero: with a step of 0.0625, -0.495 becomes
            // -0.5.
            EXPECT_TRUE(q <= x + 1e-4f && q > x - step - 1e-6) << x << " gave " << q;
            // Snapped to the grid first, so that tiny differences do not count as extra levels.
            outputs.insert(std::round(q / float(step)) * float(step));
        }
        // The ramp spans one unit: one level per step where the steps are coarser than the ramp's.
        if (step > 1.0 / levels)
            EXPECT_NEAR(double(outputs.size()), 1.0 / step, 1.0) << depth;
    }
}

TEST(FxDegrade, MasksAndDisplays)
{
    FX_Degrade fx;
    fx.setSampleRate(kRate);
    fx.setParameter(3, 0.1f);
    EXPECT_EQ(fx.bitMask(), 0xffffffffu);
    fx.setParameter(3, 1.0f);
    EXPECT_EQ(fx.bitMask(), 0xffff0000u);
    // Parameter 3 is still 1: switching to companding clears 24 low bits where the linear mode
    // cleared 16.
    fx.setParameter(5, 1.0f);
    EXPECT_EQ(fx.bitMask(), 0xff000000u);
    EXPECT_EQ(parameterDisplay(fx, 5), "Compand");
    EXPECT_EQ(parameterDisplay(fx, 3), "6 bit");
    fx.setParameter(2, 1.0f);
    EXPECT_EQ(fx.holdLength(), 1);
    EXPECT_EQ(parameterDisplay(fx, 2), "66150 Hz");
    fx.setParameter(4, 0.0f);
    EXPECT_EQ(parameterDisplay(fx, 4), "5.000 ms");
}

TEST(FxAmpSim, ModelsAndTexts)
{
    FX_AmpSim fx;
    EXPECT_EQ(parameterDisplay(fx, 2), "4x12");
    EXPECT_EQ(parameterDisplay(fx, 5), "Inv 100 %");
    EXPECT_EQ(parameterDisplay(fx, 6), "Mono");
    fx.setParameter(2, 1.0f);
    EXPECT_EQ(parameterDisplay(fx, 2), "Radio");
    // The model is the whole part of the value times 7.9. The added 0.001 makes the product about
    // 5.008, so rounding cannot drop it to model 4.
    fx.setParameter(2, 5.0f / 7.9f + 0.001f);
    EXPECT_EQ(parameterDisplay(fx, 2), "Dark1");
    fx.setParameter(5, 1.0f);
    EXPECT_EQ(parameterDisplay(fx, 5), "100 %");
}

TEST(FxAmpSim, FeedbackFollowsThePlayedNote)
{
    FX_AmpSim fx;
    fx.setSampleRate(16000.0f);
    EXPECT_EQ(fx.sampleRate, 18000.0f);
    fx.setSampleRate(kRate);
    fx.setParameter(4, 1.0f);
    // The pitch is the natural logarithm of the note's frequency over 16.351599 Hz; 440 Hz gives
    // about 3.29.
    float pitch[2] = {std::log(440.0f / 16.351599f), 0.0f};
    fx.setMeter(pitch);
    Stereo s(512);
    s.left = sine(440.0f, 0.3f, kRate, s.size());
    s.right = s.left;
    run(fx, s);
    // One period of the note in whole samples: 44100 / 440 = 100.2, cut to 100.
    EXPECT_EQ(fx.feedbackDistance(), int32_t(kRate / 440.0f));
    EXPECT_FLOAT_EQ(fx.cancelFactor(), 0.99f);

    // The effect reads the array afresh when it runs, so it is enough to change the value, and the
    // array must stay alive while the effect is in use. The distance is held to 0.05 x 44100 =
    // 2205 samples.
    pitch[0] = -8.5f; // far below any note: one period is beyond the 50 ms buffer
    run(fx, s);
    EXPECT_EQ(fx.feedbackDistance(), int32_t(0.05f * kRate));

    // A pitch of -9 or less, or NaN, means that no note is playing, which turns the cancelling
    // off.
    for (float none : {-9.0f, -20.0f, std::numeric_limits<float>::quiet_NaN()}) {
        pitch[0] = none;
        run(fx, s);
        EXPECT_EQ(fx.cancelFactor(), 0.0f) << none;
    }
    // The buffer has gone through the effect five times with feedback at full, and must still be
    // finite.
    for (float v : s.left)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(FxAmpSim, StereoModeKeepsTheChannelsApart)
{
    FX_AmpSim fx;
    fx.setSampleRate(kRate);
    fx.setParameter(0, 1.0f);
    fx.setParameter(6, 1.0f);
    Stereo s(4096);
    s.left = sine(220.0f, 0.5f, kRate, s.size());
    run(fx, s);
    // At least 40 dB of separation, measured on the second half. The strict comparison also fails
    // if the left channel is silent.
    EXPECT_GT(rms(s.left, 2048, 4096), 100.0 * rms(s.right, 2048, 4096));
}

} // namespace

} // namespace effectstonetest
