// The toolkit's delay lines, its LFO and its rate converter: where echoes
// land and how loud, how sync notes and LFO notes turn into samples, and
// what a linear interpolator between input samples must give.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "sampler/effects/FxDelayLine.h"
#include "sampler/effects/FxRateConverter.h"
#include "sampler/effects/LFO.h"

namespace {

struct Pair
{
    std::vector<float> left, right;
    explicit Pair(size_t n, float fill = 0.0f) : left(n, fill), right(n, fill) {}
};

// Runs a line over the whole input in blocks, output into out.
void runLine(FxDelayLine& line, const Pair& in, Pair& out, int32_t block = 64, double tempo = 0.0, bool mix = false)
{
    const int32_t n = int32_t(in.left.size());
    for (int32_t pos = 0; pos < n; pos += block) {
        const int32_t frames = std::min(block, n - pos);
        const float* inputs[2] = {in.left.data() + pos, in.right.data() + pos};
        float* outputs[2] = {out.left.data() + pos, out.right.data() + pos};
        if (mix)
            line.processMix(inputs, outputs, frames, tempo);
        else
            line.processReplace(inputs, outputs, frames, tempo);
    }
}

// Indices of samples above a threshold.
std::vector<int32_t> peaks(const std::vector<float>& x, float threshold = 1e-4f)
{
    std::vector<int32_t> at;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            at.push_back(int32_t(i));
    return at;
}

// ---- plain delay line ----

TEST(FxDelayLine, SizeAndDelayFollowTimeAndSampleRate)
{
    FxDelayLine line(2000.0);
    EXPECT_EQ(line.getSize(), 88200);
    line.setTime(1.0f);
    EXPECT_EQ(line.getDelay(), 88198);
    line.setTime(0.25f);
    EXPECT_EQ(line.getDelay(), 22050);
    EXPECT_EQ(line.getParameter(0), 0.25f);

    // A new rate reallocates for the same time and keeps the time setting.
    line.setSampleRate(48000.0);
    EXPECT_EQ(line.getSize(), 96000);
    EXPECT_EQ(line.getDelay(), 24000);
    line.setSampleRate(48000.0);
    EXPECT_EQ(line.getSize(), 96000);

    // Out-of-range times are clamped.
    line.setTime(3.0f);
    EXPECT_EQ(line.getDelay(), 96000 - 2);
    line.setTime(-1.0f);
    EXPECT_EQ(line.getDelay(), 0);

    FxDelayLine byDefault(0.0);
    EXPECT_EQ(byDefault.getMaxTime(), 2000.0);
    FxDelayLine negative(-50.0);
    EXPECT_EQ(negative.getSize(), 88200);
}

TEST(FxDelayLine, EchoesArriveAfterTheDelayAndDecayByTheFeedback)
{
    // 100 ms at 44100 Hz: 4410 samples; time 0.5 gives 2205. Input gains
    // 0.5, pan 0.5 and wet 1 make each echo a quarter of what it carries.
    struct Case
    {
        float pan, feedback, dry;
    } cases[] = {{0.5f, 0.5f, 0.0f}, {0.25f, 0.0f, 0.0f}, {0.5f, 0.8f, 0.5f}};
    for (const Case& c : cases) {
        FxDelayLine line(100.0);
        line.setTime(0.5f);
        line.setPan(c.pan);
        line.setFeedback(c.feedback);
        line.setDry(c.dry);
        line.reset();
        ASSERT_EQ(line.getDelay(), 2205);
        Pair in(3 * 2205 + 10), out(in.left.size());
        in.left[0] = 1.0f;
        runLine(line, in, out);
        const float carried = 0.5f;
        EXPECT_NEAR(out.left[0], c.dry, 1e-6);
        EXPECT_NEAR(out.left[2205], carried * (1.0f - c.pan), 1e-6);
        EXPECT_NEAR(out.right[2205], carried * c.pan, 1e-6);
        EXPECT_NEAR(out.left[4410], carried * c.feedback * (1.0f - c.pan), 1e-6);
        EXPECT_NEAR(out.left[6615], carried * c.feedback * c.feedback * (1.0f - c.pan), 1e-6);
        std::vector<int32_t> want = {2205, 4410, 6615};
        if (c.dry > 0.0f)
            want.insert(want.begin(), 0);
        if (c.feedback == 0.0f)
            want.resize(want.size() - 2);
        EXPECT_EQ(peaks(out.left), want) << c.pan << " " << c.feedback;
    }
}

TEST(FxDelayLine, DampingSmoothsTheEcho)
{
    // lp = x (1 - d) + d lp: an impulse echo becomes (1 - d) d^k.
    FxDelayLine line(100.0);
    line.setTime(0.1f);
    line.setDamping(0.5f);
    line.setPan(0.0f);
    const int32_t delay = line.getDelay();
    Pair in(600), out(600);
    in.left[0] = 1.0f;
    runLine(line, in, out);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(out.left[size_t(delay + k)], 0.5f * 0.5f * std::pow(0.5f, float(k)), 1e-6) << k;
    EXPECT_EQ(line.getParameter(2), 0.5f);
}

TEST(FxDelayLine, SyncDelayIsOneNoteAtTheTempo)
{
    struct Case
    {
        float selector; // picks table entry int(x * 14)
        double tempo;
        int32_t delay;
    } cases[] = {
        {5.5f / 14.0f, 120.0, 11025},  // 0.5 beat at 2 beats per second
        {8.5f / 14.0f, 90.0, 29400},   // 1 beat at 1.5 beats per second
        {0.0f, 120.0, 2756},           // 0.125 beat: int(2756.25)
        {1.0f, 60.0, 88200 - 2},       // 4 beats: longer than the line
    };
    for (const Case& c : cases) {
        FxDelayLine line(2000.0);
        line.setSync(true);
        line.setSyncNote(c.selector);
        Pair in(64), out(64);
        runLine(line, in, out, 64, c.tempo);
        EXPECT_EQ(line.getDelay(), c.delay) << c.selector;
        EXPECT_EQ(line.getParameter(6), 1.0f);
    }
    // Without a tempo, or with sync off, the time setting stays.
    FxDelayLine line(2000.0);
    line.setTime(0.1f);
    line.setSync(true);
    line.setSyncBeats(0.5);
    Pair in(64), out(64);
    runLine(line, in, out, 64, 0.0);
    EXPECT_EQ(line.getDelay(), 8820);
    line.setSync(false);
    runLine(line, in, out, 64, 120.0);
    EXPECT_EQ(line.getDelay(), 8820);
    line.setSync(true);
    runLine(line, in, out, 64, 120.0);
    EXPECT_EQ(line.getDelay(), 11025);
}

TEST(FxDelayLine, SettingTimeMidBufferWrapsTheWritePosition)
{
    // A buffer of 10 at 10 kHz and 1 ms; after 8 samples the read position is
    // 8, and a delay of 2 puts the write position exactly one past the end.
    FxDelayLine line(1.0);
    line.setSampleRate(10000.0);
    ASSERT_EQ(line.getSize(), 10);
    Pair in(8), out(8);
    runLine(line, in, out);
    ASSERT_EQ(line.getReadPosition(), 8);
    line.setTime(0.2f);
    EXPECT_EQ(line.getDelay(), 2);
    EXPECT_EQ(line.getWritePosition(), 0);
    Pair pulse(12), echo(12);
    pulse.left[0] = 1.0f;
    runLine(line, pulse, echo);
    EXPECT_EQ(peaks(echo.left), (std::vector<int32_t>{2}));
}

TEST(FxDelayLine, TinyAndEmptyLinesStayInBounds)
{
    for (double ms : {0.0, -3.0, 0.01, 0.03, 0.05}) {
        FxDelayLine line(1.0);
        line.allocate(ms);
        const int32_t size = line.getSize();
        EXPECT_EQ(size, ms > 0.0 ? int32_t(ms * 44.1) : 0) << ms;
        for (float t : {0.0f, 0.5f, 1.0f}) {
            line.setTime(t);
            EXPECT_GE(line.getDelay(), 0);
            line.setSync(true);
            line.setSyncBeats(-2.0);
            Pair in(40, 1.0f), out(40, 7.0f);
            runLine(line, in, out, 16, 120.0);
            line.setSync(false);
            if (size == 0) {
                // Nothing to delay into: the output is left as it was.
                for (float v : out.left)
                    ASSERT_EQ(v, 7.0f);
            }
        }
    }
}

TEST(FxDelayLine, MixAddsAndGainsRampOverTheFirstBlock)
{
    FxDelayLine line(100.0);
    line.setTime(0.0f); // delay 0: what is written returns after the whole buffer
    line.setDry(1.0f);
    line.setWet(0.0f);
    Pair in(64, 1.0f), out(64, 2.0f);
    runLine(line, in, out, 64, 0.0, true);
    for (float v : out.left)
        ASSERT_NEAR(v, 3.0f, 1e-6);

    // Gains ramp from their current values to new targets within one block:
    // the buffer then holds l gL + r gR for each sample.
    FxDelayLine ramp(100.0);
    ramp.setTime(0.01f); // 44 samples
    ramp.setPan(0.0f);
    ramp.leftGainTarget = 1.0f;
    ramp.rightGainTarget = 0.0f;
    Pair ones(100, 1.0f), heard(100);
    runLine(ramp, ones, heard, 4);
    // Block 1 ramps (0.5, 0.5) -> (1, 0): l gL + r gR stays 1 throughout.
    for (int32_t i = 44; i < 100; ++i)
        ASSERT_NEAR(heard.left[size_t(i)], 1.0f, 1e-6) << i;
    Pair leftOnly(100), heard2(100);
    for (float& v : leftOnly.left)
        v = 1.0f;
    FxDelayLine ramp2(100.0);
    ramp2.setTime(0.01f);
    ramp2.setPan(0.0f);
    ramp2.leftGainTarget = 1.0f;
    runLine(ramp2, leftOnly, heard2, 4);
    // 0.5, 0.625, 0.75, 0.875 in the first block of four, then 1.
    const float want[] = {0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.0f};
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_NEAR(heard2.left[size_t(44 + k)], want[k], 1e-6) << k;
}

TEST(FxDelayLine, FeedbackTailStaysClearOfDenormals)
{
    FxDelayLine line(10.0);
    line.setTime(0.5f);
    line.setFeedback(0.5f);
    line.setDamping(0.9f);
    Pair in(256), out(256);
    in.left[0] = 1.0f;
    for (int block = 0; block < 200; ++block) {
        runLine(line, in, out, 256);
        in.left[0] = 0.0f;
        for (float v : out.left)
            ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << block;
    }
}

// ---- dual and modulated lines ----

TEST(FxDualDelayLine, EchoesAlternateBetweenTheChannels)
{
    // Pan 0: the first buffer's echo goes left, the second buffer's right.
    FxDualDelayLine line(100.0);
    line.setTime(0.1f);
    line.setPan(0.0f);
    line.setFeedback(0.5f);
    line.reset();
    const int32_t d = line.getDelay();
    ASSERT_EQ(d, 441);
    Pair in(4 * d + 10), out(in.left.size());
    in.left[0] = 1.0f;
    runLine(line, in, out);
    EXPECT_EQ(peaks(out.left), (std::vector<int32_t>{d, 3 * d}));
    EXPECT_EQ(peaks(out.right), (std::vector<int32_t>{2 * d, 4 * d}));
    EXPECT_NEAR(out.left[size_t(d)], 0.5f, 1e-6);
    EXPECT_NEAR(out.right[size_t(2 * d)], 0.5f, 1e-6);
    EXPECT_NEAR(out.left[size_t(3 * d)], 0.25f, 1e-6);
    EXPECT_NEAR(out.right[size_t(4 * d)], 0.25f, 1e-6);

    // After a reset both buffers are silent.
    line.reset();
    Pair silence(in.left.size()), after(in.left.size());
    runLine(line, silence, after);
    EXPECT_TRUE(peaks(after.left).empty());
    EXPECT_TRUE(peaks(after.right).empty());
}

TEST(FxDualDelayLine, ResizesBothBuffers)
{
    FxDualDelayLine line(50.0);
    line.setSampleRate(96000.0);
    EXPECT_EQ(line.getSize(), 4800);
    line.setTime(1.0f);
    Pair in(9700), out(9700);
    in.left[0] = 1.0f;
    line.setPan(0.0f);
    runLine(line, in, out, 512);
    EXPECT_EQ(peaks(out.right), (std::vector<int32_t>{2 * 4798}));
}

TEST(FxModDelayLine, UnmodulatedItIsThePlainLineWithoutRamps)
{
    FxModDelayLine line(100.0);
    line.setRate(0.0f);
    line.setTime(0.5f);
    line.setFeedback(0.5f);
    Pair in(5000), out(5000);
    in.left[0] = 1.0f;
    runLine(line, in, out);
    EXPECT_EQ(peaks(out.left), (std::vector<int32_t>{2205, 4410}));
    // The feedback target applies from the first sample on.
    EXPECT_NEAR(out.left[4410], 0.25f * 0.5f, 1e-6);
}

TEST(FxModDelayLine, ReadPositionFollowsTheLfo)
{
    // At depth 0 the read position sits one behind the write position.
    FxModDelayLine line(100.0);
    line.setTime(0.5f);
    line.setDepth(0.0f);
    line.reset();
    Pair in(64), out(64);
    in.left[10] = 1.0f;
    runLine(line, in, out);
    EXPECT_EQ(peaks(out.left), (std::vector<int32_t>{11}));

    // At full depth the echo of a sample written at n lands where
    // n' - int(A(n') d) - 1 == n, with A the LFO's own output.
    FxModDelayLine swept(100.0);
    swept.setTime(0.5f);
    swept.setDepth(1.0f);
    swept.setRate(2.0f);
    swept.reset();
    const int32_t d = swept.getDelay();
    LFO reference;
    reference.setRate(2.0);
    reference.start();
    std::vector<float> a(20000);
    reference.render(a.data(), int32_t(a.size()));
    Pair pulse(a.size()), heard(a.size());
    pulse.left[3000] = 1.0f;
    runLine(swept, pulse, heard, 128);
    std::vector<int32_t> want;
    for (int32_t n = 3001; n < int32_t(a.size()); ++n)
        if (n - int32_t(1.0f * a[size_t(n)] * float(d)) - 1 == 3000)
            want.push_back(n);
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(peaks(heard.left), want);
}

TEST(FxModDelayLine, ParametersAndDepthOutOfRange)
{
    FxModDelayLine line(100.0);
    line.setRate(1.0f);
    line.setDepth(0.3f);
    line.setSync(true);
    EXPECT_NEAR(line.getParameter(6), 4096.0 / 44100.0, 1e-7);
    EXPECT_EQ(line.getParameter(7), 0.3f);
    EXPECT_EQ(line.getParameter(8), 1.0f);
    EXPECT_EQ(line.getParameter(1), 0.0f);
    line.setSampleRate(48000.0);
    EXPECT_NEAR(line.getParameter(6), 4096.0 / 48000.0, 1e-7);
    EXPECT_EQ(line.getSize(), 4800);

    // Depths past the ends must not reach outside the buffer.
    for (float depth : {-4.0f, 50.0f}) {
        line.setDepth(depth);
        line.setTime(1.0f);
        Pair in(2000, 0.5f), out(2000);
        runLine(line, in, out, 100);
        for (float v : out.left)
            ASSERT_TRUE(std::isfinite(v));
    }
}

// ---- LFO ----

TEST(LFO, FreeAndSyncedPhaseSteps)
{
    LFO lfo;
    lfo.setRate(2.0);
    EXPECT_NEAR(lfo.getPhaseStep(), 2.0 * 4096.0 / 44100.0, 1e-12);
    lfo.setRateAndSampleRate(3.0, 48000.0);
    EXPECT_NEAR(lfo.getPhaseStep(), 3.0 * 4096.0 / 48000.0, 1e-12);
    lfo.setRateAndSampleRate(1.0, 0.0); // a rate of 0 keeps the sample rate
    EXPECT_NEAR(lfo.getPhaseStep(), 4096.0 / 48000.0, 1e-12);
    EXPECT_EQ(lfo.getRate(), 1.0);

    // Synced: one cycle lasts the picked note's beats.
    struct Case
    {
        double rate;
        double beats;
    } cases[] = {{0.0, 4.0}, {2.5 / 18.0, 1.0}, {7.5 / 18.0, 1.3333334}, {12.5 / 18.0, 6.0}, {1.0, 0.1875}, {9.0, 0.1875}, {-1.0, 4.0}};
    lfo.setTempo(90.0);
    for (const Case& c : cases) {
        lfo.setRate(c.rate);
        const double cyclesPerSecond = 1.5 / c.beats;
        EXPECT_NEAR(lfo.getPhaseStep(), cyclesPerSecond * 4096.0 / 48000.0, 1e-6) << c.rate;
    }
}

TEST(LFO, SyncedCycleLengthInSamples)
{
    // At 4096 Hz the step base is 1; at 60 beats per minute a quarter-beat
    // note (rate index 4) gives a step of 4 and a cycle of 1024 samples.
    LFO lfo;
    lfo.setRateAndSampleRate(1.0, 4096.0);
    lfo.setTempo(60.0);
    lfo.setRate(4.5 / 18.0);
    EXPECT_DOUBLE_EQ(lfo.getPhaseStep(), 4.0);
    std::vector<float> v(3000);
    lfo.start();
    lfo.render(v.data(), int32_t(v.size()));
    for (size_t i = 0; i + 1024 < v.size(); ++i)
        ASSERT_EQ(v[i], v[i + 1024]) << i;
    EXPECT_NE(v[0], v[512]);
}

// ---- rate converter ----

TEST(FxRateConverter, InputCountAtTheDefaults)
{
    FxRateConverter converter;
    EXPECT_EQ(converter.getStep(), 0.91875);
    EXPECT_EQ(converter.inputCount(441), 406);
    EXPECT_EQ(converter.inputCount(0), 0);
    EXPECT_EQ(converter.inputCount(1), 1);
}

TEST(FxRateConverter, InterpolatesARampAcrossBlocks)
{
    // Input x[i] = i (left) and 2i (right). Output k sits at input position
    // k * step, one sample late: y = k * step - 1 (once past the first sample).
    // The phase is single precision, so positions drift by a few thousandths
    // of a sample; a wrong neighbour or fraction is off by up to a whole one.
    struct Case
    {
        double in, out;
        int32_t block;
    } cases[] = {{44100.0, 48000.0, 441}, {48000.0, 44100.0, 300}, {22050.0, 44100.0, 97}, {44100.0, 44100.0, 64}};
    for (const Case& c : cases) {
        FxRateConverter converter;
        converter.init(c.in, c.out);
        const double step = c.in / c.out;
        std::vector<float> inL, inR, outL(size_t(c.block)), outR(size_t(c.block));
        int64_t consumed = 0, produced = 0;
        for (int32_t b = 0; b < 12; ++b) {
            const int32_t need = converter.inputCount(c.block);
            inL.resize(size_t(need));
            inR.resize(size_t(need));
            for (int32_t i = 0; i < need; ++i) {
                inL[size_t(i)] = float(consumed + i);
                inR[size_t(i)] = float(2 * (consumed + i));
            }
            const float* inputs[2] = {inL.data(), inR.data()};
            float* outputs[2] = {outL.data(), outR.data()};
            converter.processStereo(inputs, outputs, need, c.block);
            for (int32_t k = 0; k < c.block; ++k) {
                const double position = double(produced + k) * step;
                if (position < 1.0)
                    continue;
                ASSERT_NEAR(outL[size_t(k)], position - 1.0, 2e-2) << c.in << " " << b << " " << k;
                ASSERT_NEAR(outR[size_t(k)], 2.0 * (position - 1.0), 4e-2) << c.in << " " << b << " " << k;
            }
            consumed += need;
            produced += c.block;
            EXPECT_GT(converter.getPhase(), -1.0f);
            EXPECT_LE(converter.getPhase(), 0.0f);
        }
    }
}

TEST(FxRateConverter, ShortInputHoldsTheLastSample)
{
    FxRateConverter converter;
    std::vector<float> in = {1.0f, 2.0f, 3.0f, 4.0f};
    std::vector<float> out(100, -7.0f);
    converter.processMono(in.data(), out.data(), 4, 100);
    for (size_t k = 10; k < out.size(); ++k)
        ASSERT_NEAR(out[k], 4.0f, 1e-5) << k;

    // No input at all: the history (now 3 and 4) is all there is.
    converter.clear();
    converter.processMono(in.data(), out.data(), 4, 4);
    converter.processMono(nullptr, out.data(), 0, 3);
    for (size_t k = 0; k < 3; ++k) {
        ASSERT_GE(out[k], 3.0f - 1e-5f);
        ASSERT_LE(out[k], 4.0f + 1e-5f);
    }
}

TEST(FxRateConverter, MonoMatchesTheLeftOfStereo)
{
    FxRateConverter mono, stereo;
    mono.init(32000.0, 44100.0);
    stereo.init(32000.0, 44100.0);
    std::vector<float> in(300), other(300, 0.25f), a(400), b(400), c(400);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float(std::sin(0.1 * double(i)));
    const int32_t need = mono.inputCount(400);
    ASSERT_LE(need, 300);
    mono.processMono(in.data(), a.data(), need, 400);
    const float* inputs[2] = {in.data(), other.data()};
    float* outputs[2] = {b.data(), c.data()};
    stereo.processStereo(inputs, outputs, need, 400);
    EXPECT_EQ(a, b);
    EXPECT_NEAR(c[200], 0.25f, 1e-6);
}

} // namespace
