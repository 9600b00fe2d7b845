#include "sampler/engine/PitchRatio.h"
#include "sampler/engine/VoiceFilter.h"
#include "sampler/engine/VsLFO.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> renderLfo(VsLFO& lfo, int32_t n)
{
    std::vector<float> out(size_t(n), -1.0f);
    lfo.render(out.data(), n);
    return out;
}

} // namespace

TEST(VsLFOTest, FreeRateCyclesEvery14700SamplesAt3Hz)
{
    VsLFO lfo;
    lfo.setRate(3.0, 0.0, 44100.0);
    EXPECT_NEAR(lfo.getIncrement(), 0.2786, 1e-4);
    lfo.setShape(kLfoSawTooth);
    lfo.start();
    const std::vector<float> out = renderLfo(lfo, 14701);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_GT(out[14699], 0.99f);
    EXPECT_LT(out[14700], 0.01f);
}

TEST(VsLFOTest, SyncSelectsFactorByTruncatedSelector)
{
    struct Case
    {
        double selector;
        double factor;
    } cases[] = {{0.6, 1.0}, {1.0, 4.0}, {0.0, 0.125}, {1.7, 4.0}, {-0.3, 0.125}};
    for (const Case& c : cases) {
        VsLFO lfo;
        lfo.setRate(c.selector, 120.0, 44100.0);
        EXPECT_DOUBLE_EQ(lfo.getIncrement(), 2.0 * 4096.0 / 44100.0 * c.factor) << c.selector;
    }
    VsLFO beat;
    beat.setRate(0.6, 120.0, 44100.0);
    EXPECT_NEAR(4096.0 / beat.getIncrement(), 22050.0, 1e-6);
}

TEST(VsLFOTest, FadesInAndOutOverThreeSeconds)
{
    const int32_t n = 3 * 44100;
    // At rate 0 the phase stays on entry 0; outputs are read relative to it.
    const float top = getLfoWaveTable(kLfoLogNeg)[0];
    VsLFO in;
    in.setShape(kLfoLogNeg);
    in.setRate(0.0, 0.0, 44100.0);
    in.setFade(1.0);
    in.start();
    std::vector<float> rise = renderLfo(in, n + 10);
    for (float& v : rise)
        v /= top;
    EXPECT_EQ(rise[0], 0.0f);
    EXPECT_NEAR(rise[n / 2], 0.5f, 1e-3);
    EXPECT_NEAR(rise[n + 5], 1.0f, 1e-6);

    VsLFO out;
    out.setRate(0.0, 0.0, 44100.0);
    out.setShape(kLfoLogNeg);
    out.setFade(0.0);
    out.start();
    std::vector<float> fall = renderLfo(out, n);
    for (float& v : fall)
        v /= top;
    EXPECT_EQ(fall[0], 1.0f);
    EXPECT_NEAR(fall[n / 2], 0.5f, 1e-3);
    std::vector<float> after = renderLfo(out, 64);
    for (float v : after)
        EXPECT_EQ(v, 0.0f);

    VsLFO none;
    none.setShape(kLfoLogNeg);
    none.setRate(0.0, 0.0, 44100.0);
    none.start();
    EXPECT_EQ(renderLfo(none, 1)[0], top);
}

TEST(VsLFOTest, ShapesBeyondTheTablesAreClamped)
{
    VsLFO lfo;
    lfo.setShape(57);
    EXPECT_EQ(lfo.getShape(), kLfoWaveTableCount - 1);
    lfo.setShape(-3);
    EXPECT_EQ(lfo.getShape(), 0);
    lfo.setShape(kLfoTriangle);
    EXPECT_EQ(getLfoWaveTable(kLfoTriangle)[2047], 0.99951171875f);
    EXPECT_EQ(getLfoWaveTable(kLfoTriangle)[4095], 0.0f);
}

TEST(VsLFOTest, PhaseCarriesOverWithoutRetrigger)
{
    VsLFO lfo;
    lfo.setShape(kLfoSawTooth);
    lfo.setRate(100.0, 0.0, 44100.0);
    lfo.setRetrigger(false);
    lfo.start();
    renderLfo(lfo, 100);
    const double phase = lfo.getPhase();
    lfo.start();
    EXPECT_EQ(lfo.getPhase(), phase);
    lfo.setRetrigger(true);
    lfo.start();
    EXPECT_EQ(lfo.getPhase(), 0.0);
}

TEST(PitchRatioTest, OctavesToRatio)
{
    buildPitchRatioTables();
    EXPECT_EQ(pitchRatio(0.0f), 1.0f);
    EXPECT_EQ(pitchRatio(-0.0f), 1.0f);
    EXPECT_NEAR(pitchRatio(1.0f), 2.0f, 1e-4);
    EXPECT_NEAR(pitchRatio(-1.0f), 0.5f, 1e-4);
    EXPECT_NEAR(pitchRatio(12.0f), 4095.48f, 0.01f);
    EXPECT_NEAR(pitchRatio(40.0f), 4095.48f, 0.01f);
    EXPECT_NEAR(pitchRatio(-12.0f), 1.0f / 4095.48f, 1e-7);
    EXPECT_NEAR(pitchRatio(std::nanf("")), 4095.48f, 0.01f);
}

namespace {

double rms(const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(v.size() - from));
}

std::vector<float> sine(double hz, int32_t n)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        v[size_t(i)] = float(0.5 * std::sin(2.0 * M_PI * hz * i / 44100.0));
    return v;
}

std::vector<float> filtered(int32_t type, bool twoStage, float cutoff, std::vector<float> v)
{
    VoiceFilter f;
    f.setSampleRate(44100.0f, 1.0f / 44100.0f);
    f.setType(type);
    f.setTwoStage(twoStage);
    f.setCutoff(cutoff);
    f.reset();
    for (float& x : v)
        f.processMono(x);
    return v;
}

} // namespace

TEST(VoiceFilterTest, TypesPassAndStopWhereExpected)
{
    // Ratio of output to input level, low tone 100 Hz and high tone 10 kHz, cutoff 1 kHz.
    struct Case
    {
        int32_t type;
        bool twoStage;
        bool passesLow;
        bool passesHigh;
    } cases[] = {{0, false, true, false}, {0, true, true, false}, {1, false, false, true}, {1, true, false, true},
                 {3, false, true, true},  {3, true, true, true}};
    const int32_t n = 8820;
    for (const Case& c : cases) {
        const std::vector<float> low = filtered(c.type, c.twoStage, 1000.0f, sine(100.0, n));
        const std::vector<float> high = filtered(c.type, c.twoStage, 1000.0f, sine(10000.0, n));
        const double in = rms(sine(100.0, n), 2000);
        const double lowGain = rms(low, 2000) / in;
        const double highGain = rms(high, 2000) / in;
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " two " << c.twoStage);
        if (c.passesLow && !c.passesHigh)
            EXPECT_GT(lowGain, highGain * 3);
        if (c.passesHigh && !c.passesLow)
            EXPECT_GT(highGain, lowGain * 3);
        if (c.passesLow && c.passesHigh) {
            EXPECT_GT(lowGain, 0.05);
            EXPECT_GT(highGain, 0.05);
        }
    }
    // Band-pass at 1 kHz: its own frequency through, both far tones weaker.
    const double mid = rms(filtered(2, false, 1000.0f, sine(1000.0, n)), 2000);
    EXPECT_GT(mid, rms(filtered(2, false, 1000.0f, sine(100.0, n)), 2000) * 3);
    EXPECT_GT(mid, rms(filtered(2, false, 1000.0f, sine(10000.0, n)), 2000) * 3);
}

TEST(VoiceFilterTest, CutoffAndResonanceAreClamped)
{
    VoiceFilter f;
    f.setSampleRate(44100.0f, 1.0f / 44100.0f);
    EXPECT_EQ(f.setCutoff(30000.0f), f.setCutoff(0.41f * 44100.0f));
    EXPECT_EQ(f.setCutoff(-5.0f), 0.0f);
    EXPECT_EQ(f.setResonance(2.0f), 0.0f);
    EXPECT_EQ(f.setResonance(-1.0f), 1.0f);
    EXPECT_TRUE(f.isConstructed());
    // At 0 Hz the low-pass passes nothing.
    std::vector<float> v = filtered(0, false, -5.0f, sine(100.0, 2000));
    EXPECT_EQ(rms(v, 0), 0.0);
}

TEST(VoiceFilterTest, ResetJumpsToTargetAndGlideSettles)
{
    VoiceFilter f;
    f.setSampleRate(44100.0f, 1.0f / 44100.0f);
    const float target = f.setCutoff(5000.0f);
    float x = 0.0f;
    f.processMono(x);
    EXPECT_LT(f.getCoefficient(), target); // gliding
    f.reset();
    f.processMono(x);
    EXPECT_EQ(f.getCoefficient(), target);
    // Glides toward a new target and settles there.
    f.setCutoff(200.0f);
    for (int32_t i = 0; i < 32 * 4000; ++i)
        f.processMono(x);
    EXPECT_NEAR(f.getCoefficient(), f.getTargetCoefficient(), 1e-4);
    const float settled = f.getCoefficient();
    f.setCutoff(200.001f); // below the settle threshold
    for (int32_t i = 0; i < 320; ++i)
        f.processMono(x);
    EXPECT_EQ(f.getCoefficient(), settled);
}

TEST(VoiceFilterTest, FullResonanceIsHeldByTheClip)
{
    VoiceFilter f;
    f.setSampleRate(44100.0f, 1.0f / 44100.0f);
    f.setType(2);
    f.setCutoff(1000.0f);
    EXPECT_EQ(f.setResonance(1.0f), 0.0f);
    f.reset();
    std::vector<float> v = sine(1000.0, 44100);
    for (float& s : v) {
        f.processMono(s);
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_LE(std::fabs(s), 1.0f);
    }
}
