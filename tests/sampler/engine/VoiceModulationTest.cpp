/*
 * Runs the LFO, the octave-to-ratio conversion and the voice filter on their own and checks the
 * numbers they give. Each LFO or filter is configured first and then put in a known state, by
 * start() for the LFO and reset() for the filter, before samples are taken. Small helpers render
 * an LFO into a buffer, make a sine, pass a signal through a new filter and measure its level. The
 * last test compares the filter's block calls with its per-sample calls and demands equal results,
 * so a change to one path has to be made in the other too.
 */
#include "sampler/engine/PitchRatio.h"
#include "sampler/engine/VoiceFilter.h"
#include "sampler/engine/VsLFO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Continues from the LFO's current phase and fade, so consecutive calls give consecutive stretches
// of output. The -1 fill keeps a sample that render() skipped from passing as a 0.0.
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
    // A tempo of 0 makes the first argument a rate in Hz. The increment is in table entries per
    // sample: 3 * 4096 / 44100 = 0.2786.
    lfo.setRate(3.0, 0.0, 44100.0);
    EXPECT_NEAR(lfo.getIncrement(), 0.2786, 1e-4);
    lfo.setShape(kLfoSawTooth);
    lfo.start();
    // One cycle is 44100 / 3 = 14700 samples, so the extra sample is the first of the second
    // cycle, where the ramp has dropped back.
    const std::vector<float> out = renderLfo(lfo, 14701);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_GT(out[14699], 0.99f);
    EXPECT_LT(out[14700], 0.01f);
}

TEST(VsLFOTest, SyncSelectsFactorByTruncatedSelector)
{
    struct Case
    {
        // The selector covers 0 to 1, and values outside get the factor of the nearer end: 1.7
        // acts like 1.0 and -0.3 like 0.0.
        double selector;
        double factor;
    } cases[] = {{0.6, 1.0}, {1.0, 4.0}, {0.0, 0.125}, {1.7, 4.0}, {-0.3, 0.125}};
    for (const Case& c : cases) {
        VsLFO lfo;
        lfo.setRate(c.selector, 120.0, 44100.0);
        // 120 beats per minute are 2 beats per second, so factor 1 runs through the 4096 entries
        // twice a second, an increment of about 0.1858.
        EXPECT_DOUBLE_EQ(lfo.getIncrement(), 2.0 * 4096.0 / 44100.0 * c.factor) << c.selector;
    }
    VsLFO beat;
    beat.setRate(0.6, 120.0, 44100.0);
    // Factor 1 is one cycle per beat: 44100 / 2 = 22050 samples.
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
    // The wave value is constant here, so dividing by it leaves just the fade gain.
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
    // This render carries on where the fade ended; the output has to stay at exactly 0 and not
    // start over.
    std::vector<float> after = renderLfo(out, 64);
    for (float v : after)
        EXPECT_EQ(v, 0.0f);

    // Without a setFade() call there is no fade, so the first sample already has the full table
    // value.
    VsLFO none;
    none.setShape(kLfoLogNeg);
    none.setRate(0.0, 0.0, 44100.0);
    none.start();
    EXPECT_EQ(renderLfo(none, 1)[0], top);
}

TEST(VsLFOTest, ShapesBeyondTheTablesAreClamped)
{
    VsLFO lfo;
    // Shape numbers select a table, so both ends are clamped: 57 becomes the last table and -3 the
    // first.
    lfo.setShape(57);
    EXPECT_EQ(lfo.getShape(), kLfoWaveTableCount - 1);
    lfo.setShape(-3);
    EXPECT_EQ(lfo.getShape(), 0);
    lfo.setShape(kLfoTriangle);
    // The triangle's peak side reaches 2047 / 2048 at entry 2047 and is back at 0 in the last of
    // the 4096 entries.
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
    // At 100 Hz the phase moves about 9.29 entries per sample, so 100 samples leave it near 929.
    // It is neither 0 nor wrapped, so the comparison below can tell a kept phase from a reset one.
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
    // The tables have to be built before pitchRatio() is used.
    buildPitchRatioTables();
    EXPECT_EQ(pitchRatio(0.0f), 1.0f);
    EXPECT_EQ(pitchRatio(-0.0f), 1.0f);
    EXPECT_NEAR(pitchRatio(1.0f), 2.0f, 1e-4);
    EXPECT_NEAR(pitchRatio(-1.0f), 0.5f, 1e-4);
    // The range ends just short of 12 octaves, whose exact ratio would be 4096. Larger inputs such
    // as 40 get the same limit, and -12 gets its reciprocal.
    EXPECT_NEAR(pitchRatio(12.0f), 4095.48f, 0.01f);
    EXPECT_NEAR(pitchRatio(40.0f), 4095.48f, 0.01f);
    EXPECT_NEAR(pitchRatio(-12.0f), 1.0f / 4095.48f, 1e-7);
    // A NaN yields the upper limit, so the result is still a finite ratio.
    EXPECT_NEAR(pitchRatio(std::nanf("")), 4095.48f, 0.01f);
}

namespace {

// Skipping the first samples keeps a filter's settling out of the measurement. The start index
// must be below the vector's size, as the mean divides by the number of samples left.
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

// The signal is taken by value and filtered in place, so the caller's copy is unchanged. reset()
// follows setCutoff() so that the filter starts at its target coefficient instead of gliding to
// it.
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
    // 8820 samples are 0.2 s. Leaving out the first 2000 still measures 6820 samples, about 15
    // cycles of the 100 Hz tone.
    const int32_t n = 8820;
    for (const Case& c : cases) {
        const std::vector<float> low = filtered(c.type, c.twoStage, 1000.0f, sine(100.0, n));
        const std::vector<float> high = filtered(c.type, c.twoStage, 1000.0f, sine(10000.0, n));
        // The low tone's input level serves for both gains, because both sines have the same 0.5
        // amplitude.
        const double in = rms(sine(100.0, n), 2000);
        const double lowGain = rms(low, 2000) / in;
        const double highGain = rms(high, 2000) / in;
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " two " << c.twoStage);
        if (c.passesLow && !c.passesHigh)
            EXPECT_GT(lowGain, highGain * 3);
        if (c.passesHigh && !c.passesLow)
            EXPECT_GT(highGain, lowGain * 3);
        if (c.passesLow && c.passesHigh) {
            // Type 3 lets both tones through, so there is no ratio to compare; the low bound only
            // rules out a stopped tone.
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
    // setCutoff() returns the target coefficient. The upper limit is 0.41 of the sample rate,
    // 18081 Hz here, so 30000 Hz gives the same value.
    EXPECT_EQ(f.setCutoff(30000.0f), f.setCutoff(0.41f * 44100.0f));
    EXPECT_EQ(f.setCutoff(-5.0f), 0.0f);
    // The returned value runs opposite to the resonance: 2.0 is clamped to 1 and gives 0, while
    // -1.0 is clamped to 0 and gives 1.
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
    // The coefficient glides with the samples processed, whatever their value, so silence is
    // enough to drive it.
    float x = 0.0f;
    f.processMono(x);
    EXPECT_LT(f.getCoefficient(), target); // gliding
    f.reset();
    f.processMono(x);
    EXPECT_EQ(f.getCoefficient(), target);
    // Glides toward a new target and settles there.
    f.setCutoff(200.0f);
    // 128000 samples, about 2.9 s, leave the glide ample time to settle.
    for (int32_t i = 0; i < 32 * 4000; ++i)
        f.processMono(x);
    EXPECT_NEAR(f.getCoefficient(), f.getTargetCoefficient(), 1e-4);
    const float settled = f.getCoefficient();
    f.setCutoff(200.001f); // below the settle threshold
    for (int32_t i = 0; i < 320; ++i)
        f.processMono(x);
    // The tiny change is ignored, so the coefficient must be exactly equal, not merely close.
    EXPECT_EQ(f.getCoefficient(), settled);
}

TEST(VoiceFilterTest, FullResonanceIsHeldByTheClip)
{
    VoiceFilter f;
    f.setSampleRate(44100.0f, 1.0f / 44100.0f);
    // A band-pass at full resonance, fed a second of its own centre frequency, is the input most
    // likely to build up without limit.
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

// The runs (mono, stereo, and two filters side by side) filter every sample
// exactly as processMono and processStereo do, for every type and stage,
// across glides, refreshes, runs of any length and a signal the clip holds.
TEST(VoiceFilterTest, RunsFilterEachSampleAsTheSampleCallsDo)
{
    const int32_t n = 700;
    std::vector<float> left = sine(220.0, n), right = sine(3300.0, n);
    // Every 37th sample is scaled, which takes the 0.5 sine to peaks of up to 20 on the left.
    for (int32_t i = 0; i < n; i += 37) {
        left[size_t(i)] *= 40.0f; // far past what the clip holds
        right[size_t(i)] = -right[size_t(i)] * 25.0f;
    }
    // The lengths add up to exactly 700, so each is used once. They include 0, which must change
    // nothing, and 31, 32 and 33.
    const int32_t runs[] = {1, 3, 4, 5, 31, 32, 33, 64, 7, 100, 2, 128, 0, 90, 200};
    for (int32_t type = 0; type < 4; ++type) {
        for (bool twoStage : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " two " << twoStage);
            // reset() lands on the first cutoff and the second setCutoff() then moves the target,
            // so 800 Hz glides toward 2400 Hz.
            auto make = [&](float hz, float resonance) {
                VoiceFilter f;
                f.setSampleRate(48000.0f, 1.0f / 48000.0f);
                f.setType(type);
                f.setTwoStage(twoStage);
                f.setCutoff(hz);
                f.setResonance(resonance);
                f.reset();
                f.setCutoff(hz * 3.0f); // gliding from the first block on
                return f;
            };
            // Per sample: a mono and a stereo filter; the same again by runs,
            // alone and paired (the pair's two filters at other settings).
            VoiceFilter mono = make(800.0f, 0.3f), stereo = make(2500.0f, 0.9f);
            // The copies are taken before any sample is processed, so the filters to be compared
            // start from identical state.
            VoiceFilter monoRun = mono, stereoRun = stereo, pairA = mono, pairB = make(1500.0f, 0.6f);
            VoiceFilter pairSolo = pairB, stereoA = stereo, stereoB = make(400.0f, 0.0f), stereoSolo = stereoB;
            std::vector<float> m = left, sl = left, sr = right, solo = right, soloL = right, soloR = left;
            std::vector<float> rm = left, rl = left, rr = right, pa = left, pb = right;
            std::vector<float> qal = left, qar = right, qbl = right, qbr = left;
            // Each group: the filter taken per sample, then those taken by runs.
            const std::vector<std::vector<VoiceFilter*>> groups = {
                {&mono, &monoRun, &pairA}, {&stereo, &stereoRun, &stereoA}, {&pairSolo, &pairB}, {&stereoSolo, &stereoB}};
            int32_t at = 0;
            for (size_t k = 0; at < n; ++k) {
                const int32_t c = std::min(runs[k % std::size(runs)], n - at);
                // These refreshes come at samples 76 and 282, after the first 6 and 11 runs.
                // Neither is a multiple of 32.
                if (k == 6 || k == 11) {
                    // A refresh between runs, as the kernels take them.
                    for (size_t g = 0; g < groups.size(); ++g)
                        for (VoiceFilter* f : groups[g]) {
                            // All filters of a group get the same values, which depend only on g
                            // and k; otherwise the outputs could not be compared.
                            f->setCutoff(300.0f + 700.0f * float(g + k));
                            f->setResonance(0.1f * float(g + 1));
                            f->restartSmoothing();
                        }
                }
                for (int32_t i = at; i < at + c; ++i) {
                    mono.processMono(m[size_t(i)]);
                    stereo.processStereo(sl[size_t(i)], sr[size_t(i)]);
                    pairSolo.processMono(solo[size_t(i)]);
                    stereoSolo.processStereo(soloL[size_t(i)], soloR[size_t(i)]);
                }
                monoRun.processMonoRun(rm.data() + at, c);
                stereoRun.processStereoRun(rl.data() + at, rr.data() + at, c);
                // Null right channels make this a mono pair; the call below passes both channels
                // for each filter.
                VoiceFilter::processRunPair(pairA, pa.data() + at, nullptr, pairB, pb.data() + at, nullptr, c);
                VoiceFilter::processRunPair(stereoA, qal.data() + at, qar.data() + at, stereoB, qbl.data() + at,
                                            qbr.data() + at, c);
                at += c;
            }
            // The vectors are compared exactly, without a tolerance, so the run calls must round
            // just as the sample calls do.
            EXPECT_EQ(rm, m);
            EXPECT_EQ(rl, sl);
            EXPECT_EQ(rr, sr);
            EXPECT_EQ(pa, m);
            EXPECT_EQ(pb, solo);
            EXPECT_EQ(qal, sl);
            EXPECT_EQ(qar, sr);
            EXPECT_EQ(qbl, soloL);
            EXPECT_EQ(qbr, soloR);
            // Equal coefficients show that the glide state agrees at the end, not just the audio.
            EXPECT_EQ(stereoRun.getCoefficient(), stereo.getCoefficient());
            EXPECT_EQ(pairB.getCoefficient(), pairSolo.getCoefficient());
        }
    }
}
