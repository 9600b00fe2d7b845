// Limiter, compressor, multiband compressor and gate: measured levels.
#include "FxSignalTestSupport.h"

#include "sampler/effects/FX_Compressor.h"
#include "sampler/effects/FX_Gate.h"
#include "sampler/effects/FX_Limiter.h"
#include "sampler/effects/FX_MultiBand.h"

#include <gtest/gtest.h>

namespace effectsdynamicstest {

namespace {

using namespace fxtest;

constexpr float kRate = 44100.0f;

Stereo tone(float frequency, float amplitude, double seconds)
{
    Stereo s(size_t(seconds * kRate));
    s.left = sine(frequency, amplitude, kRate, s.size());
    s.right = s.left;
    return s;
}

TEST(FxLimiter, HoldsTheOutputAtItsCeiling)
{
    // Drive 1 is +30 dB (a factor of 63): a full-scale sine is far above the
    // envelope's 1, and the output settles at the output gain.
    for (float amplitude : {0.5f, 1.0f}) {
        FX_Limiter fx;
        fx.setSampleRate(kRate);
        fx.setParameter(2, 1.0f);
        fx.setParameter(4, 0.5f);
        Stereo s = tone(1000.0f, amplitude, 1.0);
        run(fx, s);
        const double ceiling = std::exp(4.6052 * 0.5 - 3.0); // Output 0 dB: 0.4979
        const double p = peak(s.left, s.size() / 2, s.size());
        EXPECT_LT(p, ceiling * 1.03) << amplitude;
        EXPECT_GT(p, ceiling * 0.9) << amplitude;
    }
}

TEST(FxLimiter, LowLevelsPassWithTheBalancedGain)
{
    FX_Limiter fx;
    fx.setSampleRate(kRate);
    fx.setParameter(2, 0.0f); // drive 2, output gain 0.4979
    Stereo s = tone(440.0f, 0.4f, 0.2);
    const Stereo in = s;
    run(fx, s);
    for (size_t i = 0; i < s.size(); i += 97)
        EXPECT_NEAR(s.left[i], in.left[i] * 2.0f * std::exp(4.6052f * 0.5f - 3.0f), 1e-6f) << i;
}

TEST(FxCompressor, ReducesTheLevelAboveItsThreshold)
{
    struct Case
    {
        float ratio; // parameter value
        float amplitude;
    };
    const float threshold = 0.3f;                           // -18 dB
    const double theta = std::exp(4.6 * threshold - 3.5);    // linear
    const Case cases[] = {{0.5f, 0.5f}, {0.5f, 1.0f}, {0.941f, 0.5f}, {0.941f, 1.0f}, {1.0f, 0.8f}};
    for (const Case& c : cases) {
        FX_Compressor fx;
        fx.setSampleRate(kRate);
        fx.setParameter(2, threshold);
        fx.setParameter(3, c.ratio);
        Stereo s = tone(1000.0f, c.amplitude, 1.0);
        run(fx, s);
        const double slope = 1.2 * double(c.ratio) * c.ratio * c.ratio;
        // The envelope sits at the peak: the gain curve of the peak level.
        const double expected = 1.0 / (c.amplitude * slope / theta + 1.0 - slope);
        const double measured = peak(s.left, s.size() / 2, s.size()) / c.amplitude;
        EXPECT_NEAR(dB(measured), dB(expected), 0.3) << "ratio " << c.ratio << " amplitude " << c.amplitude;
        EXPECT_LT(measured, 1.0);
    }
    // A ratio of 1 (slope 1) holds every level above the threshold at the threshold.
    for (float amplitude : {0.4f, 1.0f}) {
        FX_Compressor fx;
        fx.setSampleRate(kRate);
        fx.setParameter(2, threshold);
        fx.setParameter(3, std::cbrt(1.0f / 1.2f));
        Stereo s = tone(1000.0f, amplitude, 1.0);
        run(fx, s);
        EXPECT_NEAR(dB(peak(s.left, s.size() / 2, s.size())), dB(theta), 0.3) << amplitude;
    }
}

TEST(FxCompressor, BelowThresholdOrWithoutRatioOnlyTheOutputGainActs)
{
    for (float ratio : {0.0f, 0.7f}) {
        FX_Compressor fx;
        fx.setSampleRate(kRate);
        fx.setParameter(0, 0.75f); // +10 dB
        fx.setParameter(2, 1.0f);  // threshold +10 dB: never reached
        fx.setParameter(3, ratio);
        Stereo s = tone(1000.0f, 0.9f, 0.2);
        const Stereo in = s;
        run(fx, s);
        const float gain = std::exp(4.6f * 0.75f - 2.3f);
        for (size_t i = 0; i < s.size(); i += 89)
            EXPECT_NEAR(s.left[i], in.left[i] * gain, 1e-5f);
    }
    // Ratio 0 leaves even loud signals at the output gain.
    FX_Compressor fx;
    fx.setSampleRate(kRate);
    fx.setParameter(2, 0.0f);
    fx.setParameter(3, 0.0f);
    Stereo s = tone(1000.0f, 1.0f, 0.2);
    const Stereo in = s;
    run(fx, s);
    EXPECT_EQ(s.left, in.left);
}

TEST(FxGate, ClosesBelowSeventyPercentOfTheThresholdAfterItsHold)
{
    // Thresh 0.5 is 0.1 linear; Range 1 closes to silence.
    FX_Gate fx;
    fx.setSampleRate(kRate);
    fx.setParameter(3, 1.0f);
    const size_t open = size_t(0.3 * kRate);
    const size_t total = size_t(1.0 * kRate);
    Stereo s(total);
    const std::vector<float> loud = sine(500.0f, 0.5f, kRate, total);
    const std::vector<float> quiet = sine(500.0f, 0.05f, kRate, total);
    for (size_t i = 0; i < total; ++i)
        s.left[i] = s.right[i] = i < open ? loud[i] : quiet[i];
    run(fx, s);
    // Open: the loud part passes at unity after the attack.
    EXPECT_NEAR(rms(s.left, open / 2, open) / rms(loud, open / 2, open), 1.0, 0.01);
    // Still open during the 50 ms hold after the peak detector fell below 0.07.
    const size_t holdEnd = open + size_t(0.05 * kRate);
    EXPECT_NEAR(rms(s.left, open + 600, holdEnd) / rms(quiet, open + 600, holdEnd), 1.0, 0.05);
    // Closed a little later.
    EXPECT_LT(rms(s.left, open + size_t(0.15 * kRate), total), 1e-6);
}

TEST(FxGate, HysteresisKeepsAnOpenGateOpen)
{
    FX_Gate fx;
    fx.setSampleRate(kRate);
    fx.setParameter(3, 1.0f);
    const size_t open = size_t(0.2 * kRate);
    const size_t total = size_t(2.0 * kRate);
    Stereo s(total);
    const std::vector<float> loud = sine(500.0f, 0.5f, kRate, total);
    const std::vector<float> middle = sine(500.0f, 0.085f, kRate, total); // between 0.07 and 0.1
    for (size_t i = 0; i < total; ++i)
        s.left[i] = s.right[i] = i < open ? loud[i] : middle[i];
    run(fx, s);
    EXPECT_NEAR(rms(s.left, total / 2, total) / rms(middle, total / 2, total), 1.0, 0.01);

    // The same level from silence never opens it.
    FX_Gate closed;
    closed.setSampleRate(kRate);
    closed.setParameter(3, 1.0f);
    Stereo t(total);
    t.left = middle;
    t.right = middle;
    run(closed, t);
    EXPECT_LT(peak(t.left, 0, total), 1e-6);
}

TEST(FxMultiBand, LoHiBalanceMovesGainBetweenTheOuterBands)
{
    auto gainDb = [](float loHi, float frequency) {
        FX_MultiBand fx;
        fx.setSampleRate(kRate);
        fx.setParameter(2, 0.0f); // no reduction: the band gains alone
        fx.setParameter(3, loHi);
        return sineGainDb(fx, frequency, 0.1f, kRate);
    };
    // Lo/Hi 0 silences the high band (and Mid 0 the middle one).
    EXPECT_LT(gainDb(0.0f, 12000.0f), -25.0);
    EXPECT_GT(gainDb(1.0f, 12000.0f), gainDb(0.0f, 12000.0f) + 25.0);
    // The low band gets 2B at Lo/Hi 0: twice (+6 dB) its gain at 0.5.
    EXPECT_NEAR(gainDb(0.0f, 20.0f) - gainDb(0.5f, 20.0f), 6.02, 0.3);
}

TEST(FxMultiBand, DriveReducesLoudBandsMoreThanQuietOnes)
{
    auto gainDb = [](float amplitude) {
        FX_MultiBand fx;
        fx.setSampleRate(kRate);
        fx.setParameter(2, 1.0f);
        return sineGainDb(fx, 60.0f, amplitude, kRate);
    };
    EXPECT_LT(gainDb(0.5f), gainDb(0.01f) - 10.0);
}

TEST(FxMultiBand, LowRatesBehaveAsTenKilohertz)
{
    FX_MultiBand a, b;
    a.setSampleRate(8000.0f);
    b.setSampleRate(10000.0f);
    EXPECT_EQ(a.sampleRate, 10000.0f);
    Stereo x(2000), y(2000);
    x.left = sine(440.0f, 0.5f, 8000.0f, 2000);
    x.right = x.left;
    y = x;
    run(a, x);
    run(b, y);
    EXPECT_EQ(x.left, y.left);
}

} // namespace

} // namespace effectsdynamicstest
