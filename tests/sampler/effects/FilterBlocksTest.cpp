// The toolkit's filters: comb and all-pass delays, the stereo reverb made of
// them, the first-order all-pass stage and the phaser core, measured against
// responses computed here from their transfer functions.

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "sampler/effects/FxPhaserCore.h"
#include "sampler/effects/FxReverbModel.h"

namespace {

using cplx = std::complex<double>;

// Steady-state gain and phase of a filter for a sine of `cycles` cycles per
// sample, fitted over the last `measure` of `total` samples.
template <typename Filter>
cplx measureResponse(Filter&& filter, double cycles, int total = 20000, int measure = 8000)
{
    cplx in{}, out{};
    for (int n = 0; n < total; ++n) {
        const double x = std::sin(2.0 * M_PI * cycles * n);
        const double y = double(filter(float(x)));
        if (n >= total - measure) {
            const cplx basis = std::polar(1.0, -2.0 * M_PI * cycles * n);
            in += x * basis;
            out += y * basis;
        }
    }
    return out / in;
}

bool isSubnormal(float v)
{
    return std::fpclassify(v) == FP_SUBNORMAL;
}

// ---- comb and all-pass ----

TEST(FxComb, ImpulseRecirculatesEverySizeSamples)
{
    float line[4] = {};
    FxComb comb;
    comb.setBuffer(line, 4);
    comb.setFeedback(0.5f);
    comb.setDamp(0.0f);
    std::vector<float> out;
    for (int n = 0; n < 16; ++n)
        out.push_back(comb.process(n == 0 ? 1.0f : 0.0f));
    for (int n = 0; n < 16; ++n) {
        const float want = n == 4 ? 1.0f : n == 8 ? 0.5f : n == 12 ? 0.25f : 0.0f;
        EXPECT_EQ(out[size_t(n)], want) << n;
    }
}

TEST(FxComb, DampingLowPassesTheFeedbackOnly)
{
    // Size 2, feedback 0.5, damp 0.25: the first echo passes undamped, later
    // ones are smoothed by the one-pole store (s = 0.75 out + 0.25 s).
    float line[2] = {};
    FxComb comb;
    comb.setBuffer(line, 2);
    comb.setFeedback(0.5f);
    comb.setDamp(0.25f);
    EXPECT_EQ(comb.getDamp(), 0.25f);
    const float want[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.375f, 0.09375f, 0.1640625f, 0.076171875f};
    for (int n = 0; n < 8; ++n)
        EXPECT_FLOAT_EQ(comb.process(n == 0 ? 1.0f : 0.0f), want[n]) << n;
}

TEST(FxComb, GainPeaksAtMultiplesOfItsLoopFrequency)
{
    // H = z^-N / (1 - g z^-N): 1/(1-g) where z^-N = 1, 1/(1+g) where z^-N = -1.
    struct Case
    {
        double cycles;
        double gain;
    } cases[] = {{1.0 / 8.0, 1.0 / (1.0 - 0.5)}, {1.0 / 16.0, 1.0 / (1.0 + 0.5)}, {3.0 / 16.0, 1.0 / 1.5}};
    for (const Case& c : cases) {
        float line[8] = {};
        FxComb comb;
        comb.setBuffer(line, 8);
        comb.setFeedback(0.5f);
        comb.setDamp(0.0f);
        const cplx h = measureResponse([&](float x) { return comb.process(x); }, c.cycles);
        EXPECT_NEAR(std::abs(h), c.gain, 1e-3) << c.cycles;
    }
}

TEST(FxAllPass, ResponseFollowsItsTransferFunction)
{
    // y = -x + v[n-N], v = x + g v[n-N]: H = (-1 + (1 + g) z^-N) / (1 - g z^-N).
    const int size = 6;
    const double g = 0.5;
    for (double cycles : {1.0 / 6.0, 1.0 / 12.0, 0.05, 0.21}) {
        std::vector<float> line(size_t(size), 0.0f);
        FxAllPass allPass;
        allPass.setBuffer(line.data(), size);
        allPass.setFeedback(float(g));
        const cplx zN = std::polar(1.0, -2.0 * M_PI * cycles * size);
        const cplx want = (-1.0 + (1.0 + g) * zN) / (1.0 - g * zN);
        const cplx h = measureResponse([&](float x) { return allPass.process(x); }, cycles);
        EXPECT_NEAR(std::abs(h - want), 0.0, 2e-3) << cycles;
    }
}

TEST(FxComb, DenormalsInTheLineAreFlushed)
{
    const float tiny = 1e-40f;
    ASSERT_TRUE(isSubnormal(tiny));
    float line[3] = {tiny, tiny, 1e-30f};
    FxComb comb;
    comb.setBuffer(line, 3);
    comb.setFeedback(0.9f);
    comb.setDamp(0.5f);
    EXPECT_EQ(comb.process(0.0f), 0.0f);
    EXPECT_EQ(line[0], 0.0f); // store stayed 0, nothing written back
    EXPECT_EQ(comb.process(0.0f), 0.0f);
    EXPECT_EQ(comb.process(0.0f), 1e-30f); // small but normal values pass

    float apLine[2] = {-tiny, 0.25f};
    FxAllPass allPass;
    allPass.setBuffer(apLine, 2);
    allPass.setFeedback(0.5f);
    EXPECT_EQ(allPass.process(1.0f), -1.0f);
    EXPECT_EQ(apLine[0], 1.0f);
    EXPECT_EQ(allPass.process(1.0f), 0.25f - 1.0f);
}

TEST(FxComb, WithoutALineStaysSilent)
{
    float line[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    FxComb comb;
    comb.setBuffer(line, 0);
    comb.setFeedback(0.5f);
    FxAllPass allPass;
    allPass.setBuffer(line, -3);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(comb.process(1.0f), 0.0f);
        EXPECT_EQ(allPass.process(1.0f), -1.0f);
    }
    comb.mute();
    allPass.mute();
    EXPECT_EQ(line[0], 1.0f);
}

// ---- reverb model ----

struct Block
{
    std::vector<float> left, right;
    explicit Block(size_t n) : left(n, 0.0f), right(n, 0.0f) {}
};

void runReverb(FxReverbModel& reverb, Block& in, Block& out)
{
    reverb.processReplace(in.left.data(), in.right.data(), out.left.data(), out.right.data(), int32_t(in.left.size()), 1);
}

TEST(FxReverbModel, FirstEchoesComeFromTheShortestCombs)
{
    // An impulse reaches the outputs first through comb 1 of each side (1116
    // left, 1139 right samples), scaled by the input gain 0.015; the four
    // all-passes pass it on at once with (-1)^4.
    auto reverb = std::make_unique<FxReverbModel>();
    Block in(1200), out(1200);
    in.left[0] = 1.0f;
    runReverb(*reverb, in, out);
    for (int n = 0; n < 1116; ++n)
        ASSERT_EQ(out.left[size_t(n)], 0.0f) << n;
    EXPECT_FLOAT_EQ(out.left[1116], 0.015f);
    for (int n = 0; n < 1139; ++n)
        ASSERT_EQ(out.right[size_t(n)], 0.0f) << n;
    EXPECT_FLOAT_EQ(out.right[1139], 0.015f);
}

TEST(FxReverbModel, SettersUseTheirScales)
{
    auto reverb = std::make_unique<FxReverbModel>();
    // Defaults in the user's scale.
    EXPECT_NEAR(reverb->getRoomSize(), 0.5f, 1e-6);
    EXPECT_NEAR(reverb->getDamp(), 0.5f, 1e-6);
    EXPECT_NEAR(reverb->getWet(), 1.0f / 3.0f, 1e-6);
    EXPECT_EQ(reverb->getDry(), 0.0f);
    EXPECT_EQ(reverb->getWidth(), 1.0f);
    EXPECT_EQ(reverb->getMode(), 0.0f);

    reverb->setRoomSize(0.25f);
    reverb->setDamp(0.75f);
    reverb->setWidth(0.4f);
    reverb->setMode(0.6f);
    reverb->setWet(0.3f);
    reverb->setDry(0.2f);
    const float want[] = {0.25f, 0.75f, 0.4f, 1.0f, 0.3f, 0.0f};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(reverb->getParameter(i), want[i], 1e-6) << i;
    EXPECT_EQ(reverb->getParameter(-1), 0.0f);
    EXPECT_NEAR(reverb->getDry(), 0.2f, 1e-6);
    reverb->setMode(0.49f);
    EXPECT_EQ(reverb->getMode(), 0.0f);
}

TEST(FxReverbModel, WidthAndDryMixTheChannels)
{
    // Width 0 gives both outputs the same mix of both sides; dry x adds 2x the input.
    auto reverb = std::make_unique<FxReverbModel>();
    reverb->setWidth(0.0f);
    reverb->setDry(0.25f);
    Block in(3000), out(3000);
    in.left[0] = 1.0f;
    in.right[7] = -0.5f;
    runReverb(*reverb, in, out);
    EXPECT_EQ(out.left[0], 0.5f);
    EXPECT_EQ(out.right[7], -0.25f);
    for (size_t n = 8; n < out.left.size(); ++n)
        ASSERT_EQ(out.left[n], out.right[n]) << n;
    double tail = 0.0;
    for (size_t n = 1100; n < out.left.size(); ++n)
        tail += std::fabs(double(out.left[n]));
    EXPECT_GT(tail, 1e-3);
}

TEST(FxReverbModel, StrideAndMixForms)
{
    auto a = std::make_unique<FxReverbModel>();
    auto b = std::make_unique<FxReverbModel>();
    const size_t n = 2500;
    Block in(n), out(n);
    std::vector<float> interleaved(2 * n, 0.0f), mixed(2 * n, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        in.left[i] = float(std::sin(0.01 * double(i)));
        in.right[i] = float(std::cos(0.037 * double(i)));
        interleaved[2 * i] = in.left[i];
        interleaved[2 * i + 1] = in.right[i];
    }
    runReverb(*a, in, out);
    b->processMix(interleaved.data(), interleaved.data() + 1, mixed.data(), mixed.data() + 1, int32_t(n), 2);
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(mixed[2 * i], 1.0f + out.left[i]) << i;
        ASSERT_EQ(mixed[2 * i + 1], 1.0f + out.right[i]) << i;
    }
}

TEST(FxReverbModel, HoldModeKeepsItsTailAndIgnoresInput)
{
    auto quiet = std::make_unique<FxReverbModel>();
    auto loud = std::make_unique<FxReverbModel>();
    const size_t n = 4410;
    Block noise(n), outQuiet(n), outLoud(n);
    uint32_t seed = 1;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 214013u + 2531011u;
        noise.left[i] = float((seed >> 16) & 0x7fff) / 16384.0f - 1.0f;
        noise.right[i] = -noise.left[i] * 0.5f;
    }
    runReverb(*quiet, noise, outQuiet);
    runReverb(*loud, noise, outLoud);
    quiet->setMode(1.0f);
    loud->setMode(1.0f);
    quiet->mute(); // changes nothing in hold mode

    Block silence(n);
    std::vector<double> levels;
    for (int block = 0; block < 20; ++block) {
        runReverb(*quiet, silence, outQuiet);
        runReverb(*loud, noise, outLoud);
        ASSERT_EQ(outQuiet.left, outLoud.left) << block;
        ASSERT_EQ(outQuiet.right, outLoud.right) << block;
        double sum = 0.0;
        for (float v : outQuiet.left)
            sum += double(v) * double(v);
        levels.push_back(std::sqrt(sum / double(n)));
    }
    ASSERT_GT(levels[0], 1e-3);
    for (double level : levels)
        EXPECT_NEAR(level / levels[0], 1.0, 0.1);

    // Back in normal mode mute clears the lines: what is left is only what
    // the combs' filter stores still write back, far below the held sound.
    quiet->setMode(0.0f);
    quiet->mute();
    runReverb(*quiet, silence, outQuiet);
    double sum = 0.0;
    for (float v : outQuiet.left)
        sum += double(v) * double(v);
    EXPECT_LT(std::sqrt(sum / double(n)), levels[0] * 0.05);
    for (size_t i = 0; i < 1116; ++i)
        ASSERT_EQ(outQuiet.left[i], 0.0f) << i;
}

// ---- all-pass stage and phaser core ----

// One stage's response (z^-1 - a) / (1 - a z^-1).
cplx stageResponse(double a, double cycles)
{
    const cplx z1 = std::polar(1.0, -2.0 * M_PI * cycles);
    return (z1 - a) / (1.0 - a * z1);
}

TEST(FxAllPassStage, UnityGainWithThePhaseOfItsCoefficient)
{
    for (float x : {0.1f, 0.5f, 0.9f}) {
        FxAllPassStage stage;
        stage.clear();
        stage.setCoefficient(x);
        const double a = (1.0 - x) / (1.0 + x);
        for (double cycles : {0.01, 0.1, 0.3}) {
            const cplx h = measureResponse([&](float v) { return stage.process(v); }, cycles);
            EXPECT_NEAR(std::abs(h), 1.0, 1e-4) << x << " " << cycles;
            EXPECT_NEAR(std::abs(h - stageResponse(a, cycles)), 0.0, 1e-4) << x << " " << cycles;
        }
    }
}

TEST(FxPhaserCore, DefaultsAndSampleRate)
{
    FxPhaserCore phaser;
    EXPECT_NEAR(phaser.getParameter(0), 0.5 * 4096.0 / 44100.0, 1e-9);
    EXPECT_FLOAT_EQ(phaser.minBase, 440.0f / 22050.0f);
    EXPECT_FLOAT_EQ(phaser.maxBase, 1600.0f / 22050.0f);
    const float want[] = {0.7f, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f};
    for (int32_t i = 1; i < 8; ++i)
        EXPECT_EQ(phaser.getParameter(i), want[i - 1]) << i;

    phaser.setSampleRate(48000.0);
    EXPECT_NEAR(phaser.getParameter(0), 0.5 * 4096.0 / 48000.0, 1e-9);
    EXPECT_FLOAT_EQ(phaser.minBase, 440.0f / 24000.0f);
    phaser.setFrequencies(100.0f, 4000.0f);
    EXPECT_FLOAT_EQ(phaser.minBase, 100.0f / 24000.0f);
    EXPECT_FLOAT_EQ(phaser.maxBase, 4000.0f / 24000.0f);
}

TEST(FxPhaserCore, ProcessSampleRunsSixStagesAfterTheFeedback)
{
    FxPhaserCore phaser;
    phaser.feedback = 0.0f;
    const float c = 0.2f;
    const double a = (1.0 - c) / (1.0 + c);
    const double cycles = 0.07;
    const cplx h = measureResponse([&](float x) { return phaser.processSample(x, c); }, cycles);
    EXPECT_NEAR(std::abs(h - std::pow(stageResponse(a, cycles), 6)), 0.0, 1e-3);
}

// The frequency (cycles per sample) at which six stages of coefficient a
// turn the phase by half a cycle: the phaser's first notch.
double firstNotch(double a)
{
    double lo = 1e-6, hi = 0.5;
    // The total phase falls from 0 to -6 pi over 0 .. 0.5; find -pi.
    auto phase = [&](double f) {
        const double w = 2.0 * M_PI * f;
        return -w - 2.0 * std::atan2(a * std::sin(w), 1.0 - a * std::cos(w));
    };
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        (6.0 * phase(mid) > -M_PI ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST(FxPhaserCore, NotchWhereTheStagesTurnHalfACycle)
{
    // With both corners at one frequency the sweep stands still; dry and wet
    // weights of 0.5 each make the output (x + H^6 x) / 2.
    const float rate = 44100.0f;
    const float corner = 1000.0f;
    const double c = corner / (rate * 0.5);
    const double a = (1.0 - c) / (1.0 + c);
    const double notch = firstNotch(a);
    for (double cycles : {notch, notch * 0.5, notch * 1.7}) {
        FxPhaserCore phaser;
        phaser.setFrequencies(corner, corner);
        phaser.feedbackTarget = phaser.feedback = 0.0f;
        phaser.dry = 0.5f;
        phaser.wet = 1.0f;
        const int32_t total = 20000, measure = 8000;
        std::vector<float> left(static_cast<size_t>(total)), right(static_cast<size_t>(total));
        for (int32_t n = 0; n < total; ++n)
            left[size_t(n)] = right[size_t(n)] = float(std::sin(2.0 * M_PI * cycles * n));
        const std::vector<float> input = left;
        for (int32_t pos = 0; pos < total; pos += 300) {
            const int32_t frames = std::min(300, total - pos);
            const float* in[2] = {input.data() + pos, input.data() + pos};
            float* out[2] = {left.data() + pos, right.data() + pos};
            phaser.processReplace(in, out, frames, 120.0);
        }
        int32_t index = 0;
        const cplx h = measureResponse([&](float) { return left[size_t(index++)]; }, cycles, total, measure);
        const cplx want = (1.0 + std::pow(stageResponse(a, cycles), 6)) * 0.5;
        EXPECT_NEAR(std::abs(h), std::abs(want), 2e-3) << cycles;
        if (cycles == notch) {
            EXPECT_LT(std::abs(h), 2e-3);
        }
        EXPECT_EQ(left, right);
    }
}

TEST(FxPhaserCore, SpreadPlacesTheWetSignalByTheSweep)
{
    // With spread, the right weight is ((A - 0.5) spread + position) wet and
    // the left one the rest: the two always add up to wet.
    FxPhaserCore phaser;
    phaser.spread = 0.8f;
    phaser.position = 0.5f;
    phaser.dry = 0.0f;
    const int32_t n = 4000;
    std::vector<float> in(static_cast<size_t>(n)), left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        in[size_t(i)] = float(std::sin(0.05 * i));
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    phaser.processReplace(inputs, outputs, n, 0.0);
    double differs = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        // Both sides carry the same y; their sum is y (wet 1).
        differs = std::max(differs, std::fabs(double(left[size_t(i)]) - double(right[size_t(i)])));
    }
    EXPECT_GT(differs, 1e-3);
    // Spread 0 centres it.
    FxPhaserCore centred;
    centred.processReplace(inputs, outputs, n, 0.0);
    EXPECT_EQ(left, right);
}

TEST(FxPhaserCore, TailStaysClearOfDenormals)
{
    FxPhaserCore phaser;
    phaser.damping = 0.9f;
    phaser.feedbackTarget = phaser.feedback = 0.9f;
    std::vector<float> in(512, 0.0f), out(512), outR(512);
    in[0] = 1.0f;
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out.data(), outR.data()};
    for (int block = 0; block < 400; ++block) {
        phaser.processReplace(inputs, outputs, 512, 0.0);
        in[0] = 0.0f;
        for (float v : out)
            ASSERT_FALSE(isSubnormal(v)) << block;
        ASSERT_FALSE(isSubnormal(phaser.lastOutput));
        ASSERT_FALSE(isSubnormal(phaser.lowpass));
    }
}

TEST(FxPhaserCore, ProcessMixAddsAndGainsRampOverOneBlock)
{
    FxPhaserCore phaser;
    phaser.leftGainTarget = 0.0f;
    phaser.rightGainTarget = 0.0f;
    phaser.feedbackTarget = 0.0f;
    std::vector<float> in(64, 1.0f), left(64, 2.0f), right(64, 2.0f);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {left.data(), right.data()};
    phaser.processMix(inputs, outputs, 64, 0.0);
    EXPECT_NE(left[0], 2.0f); // the gains start at 0.5 and ramp down
    EXPECT_EQ(phaser.leftGain, 0.0f);
    EXPECT_EQ(phaser.feedback, 0.0f);
    // Next block: no input reaches the stages, only the decaying state and the offset.
    std::fill(left.begin(), left.end(), 2.0f);
    phaser.reset();
    for (FxAllPassStage& s : phaser.stages)
        s.clear();
    phaser.lastOutput = 0.0f;
    phaser.processMix(inputs, outputs, 64, 0.0);
    for (float v : left)
        EXPECT_NEAR(v, 2.0f, 1e-6);
}

} // namespace
