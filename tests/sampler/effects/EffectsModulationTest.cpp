// Pan/tremolo, stereo width, rotary speaker, detune and modulate L/R.
#include "FxSignalTestSupport.h"

#include "sampler/effects/FX_Detune.h"
#include "sampler/effects/FX_Mod_L_R.h"
#include "sampler/effects/FX_PanTrem.h"
#include "sampler/effects/FX_Rotary.h"
#include "sampler/effects/FX_Stereo.h"

#include <gtest/gtest.h>

namespace effectsmodulationtest {

namespace {

using namespace fxtest;

constexpr float kRate = 44100.0f;

// Inverse of a rate curve that runs exponentially from 0.05 Hz at 0 to 20 Hz at 1, with 1 Hz in
// the middle. For 4 Hz, (1.386 + 2.996) / 5.991 gives 0.731.
float rateValue(float hz)
{
    return (std::log(hz) + 2.995732f) / 5.991464f;
}

// Frequency from the rising zero crossings of s[from, to) around its mean.
double frequencyOf(const std::vector<float>& s, size_t from, size_t to, float rate)
{
    // Taking the mean out lets a signal that stays above zero, such as a tremolo gain, still have
    // crossings.
    double mean = 0.0;
    for (size_t i = from; i < to; ++i)
        mean += s[i];
    mean /= double(to - from);
    size_t first = 0, last = 0, count = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < mean && s[i] >= mean) {
            if (count == 0)
                first = i;
            last = i;
            ++count;
        }
    }
    // N rising crossings enclose N - 1 whole periods: 3 crossings spanning 88200 samples at 44100
    // Hz give 2 * 44100 / 88200 = 1 Hz. With fewer than two, last - first would be 0, so the
    // result is 0 instead of a division by zero.
    return count > 1 ? double(count - 1) * rate / double(last - first) : 0.0;
}

TEST(FxPanTrem, TremoloRunsAtItsRate)
{
    for (float hz : {0.5f, 4.0f, 12.0f}) {
        FX_PanTrem fx;
        fx.setSampleRate(kRate);
        fx.setParameter(0, 1.0f);
        fx.setParameter(2, rateValue(hz));
        // The slowest case, 0.5 Hz, has a period of two seconds; skipping the first second leaves
        // five, enough for the two crossings that frequencyOf needs.
        Stereo s(size_t(kRate * 6));
        std::fill(s.left.begin(), s.left.end(), 1.0f);
        s.right = s.left;
        run(fx, s);
        // The output of a constant input is the gain envelope.
        EXPECT_NEAR(frequencyOf(s.left, size_t(kRate), s.size(), kRate), hz, hz * 0.02) << hz;
        EXPECT_LT(*std::min_element(s.left.begin() + size_t(kRate), s.left.end()), 0.05f);
        EXPECT_GT(*std::max_element(s.left.begin() + size_t(kRate), s.left.end()), 0.95f);
    }
}

TEST(FxPanTrem, PhaseOffsetMovesTheRightChannelHalfAPeriodBehind)
{
    // Half a period is 16 control updates of 256 samples.
    const float hz = kRate / (512.0f * 16.0f);
    FX_PanTrem fx;
    fx.setSampleRate(kRate);
    fx.setParameter(0, 1.0f);
    // The rate comes to 5.38 Hz, a period of 8192 samples, so half of it falls on a whole number
    // of control updates and the shifted channels can be compared sample by sample.
    fx.setParameter(2, rateValue(hz));
    fx.setParameter(3, 0.5f); // 180 deg: auto-pan
    EXPECT_EQ(parameterDisplay(fx, 3), "180 deg");
    Stereo s(size_t(kRate * 3));
    std::fill(s.left.begin(), s.left.end(), 1.0f);
    s.right = s.left;
    run(fx, s);
    const size_t half = 16 * 256;
    double difference = 0.0, opposite = 0.0;
    for (size_t i = size_t(kRate); i + half < s.size(); ++i) {
        difference += std::fabs(s.right[i + half] - s.left[i]);
        opposite += std::fabs(s.right[i] - s.left[i]);
    }
    // Shifted by half a period the channels should agree, while at the same instant they should
    // differ strongly. Relating the two sums makes the limit independent of the length, and the
    // strict comparison also fails if both channels are identical, since opposite is then 0.
    EXPECT_LT(difference, 0.05 * opposite);
}

TEST(FxPanTrem, MixZeroLeavesTheAudioUntouched)
{
    FX_PanTrem fx;
    fx.setSampleRate(kRate);
    fx.setParameter(0, 0.0f);
    Stereo s(2048);
    s.left = sine(440.0f, 0.5f, kRate, s.size());
    s.right = s.left;
    const Stereo in = s;
    run(fx, s);
    EXPECT_EQ(s.left, in.left);
}

TEST(FxStereo, DefaultsGiveTheMidSignalOnBothChannels)
{
    FX_Stereo fx;
    fx.setSampleRate(kRate);
    Stereo s(2048);
    s.left = sine(440.0f, 0.5f, kRate, s.size());
    s.right = sine(660.0f, 0.3f, kRate, s.size());
    const Stereo in = s;
    run(fx, s);
    // G is 0.5008, so the sum of the channels comes out as nearly their average: 0.5 and 0.3 give
    // 0.4007.
    const float G = std::exp(-0.6915f);
    for (size_t i = 0; i < s.size(); i += 13) {
        EXPECT_NEAR(s.left[i], (in.left[i] + in.right[i]) * G, 1e-6f);
        EXPECT_NEAR(s.right[i], (in.left[i] + in.right[i]) * G, 1e-6f);
    }
}

TEST(FxStereo, SwapExchangesTheChannelsAndHaasDelaysTheMid)
{
    auto make = [](float mode, float delay) {
        auto fx = std::make_unique<FX_Stereo>();
        fx->setSampleRate(kRate);
        fx->setParameter(2, delay);
        fx->setParameter(3, 0.25f); // width 1: the whole side signal
        for (int32_t band : {4, 5, 6})
            fx->setParameter(band, 1.0f);
        fx->setParameter(7, mode);
        return fx;
    };
    Stereo in(4096);
    in.left = sine(440.0f, 0.5f, kRate, in.size());
    in.right = sine(330.0f, 0.25f, kRate, in.size());
    // Mid (L + R)G plus side (L - R)G leaves 2G L on the left, and mid minus side leaves 2G R on
    // the right. 2G is 1.0016, so full width nearly restores the input.
    const float twoG = 2.0f * std::exp(-0.6915f);

    auto adjust = make(0.0f, 0.0f);
    Stereo s = in;
    run(*adjust, s);
    auto swap = make(0.3f, 0.0f);
    Stereo t = in;
    run(*swap, t);
    EXPECT_EQ(parameterDisplay(*swap, 7), "Swap");
    for (size_t i = 64; i < in.size(); i += 11) {
        EXPECT_NEAR(s.left[i], in.left[i] * twoG, 1e-4f) << i;
        EXPECT_NEAR(t.left[i], in.right[i] * twoG, 1e-4f) << i;
        EXPECT_NEAR(t.right[i], in.left[i] * twoG, 1e-4f) << i;
    }

    // Haas: the mid on the left, the mid 4 ms (16 ms x 0.5^2) later on the right.
    auto haas = make(1.0f, 0.5f);
    Stereo u = in;
    run(*haas, u);
    // 0.25 * 44100 * 0.016 is 176.4, cut to 176 whole samples.
    const size_t d = size_t(0.25f * kRate * 0.016f);
    const float G = twoG / 2.0f;
    // The start must be at least d, or the unsigned i - d would wrap around.
    for (size_t i = 1024; i < in.size(); i += 11) {
        EXPECT_NEAR(u.left[i], (in.left[i] + in.right[i]) * G, 1e-4f);
        // The tolerance is wider than on the left but still catches a delay that is one sample
        // off, which can move this sum by about 0.02.
        EXPECT_NEAR(u.right[i], (in.left[i - d] + in.right[i - d]) * G, 2e-3f);
    }
}

TEST(FxRotary, StopBrakesBothRotorsToRest)
{
    FX_Rotary fx;
    fx.setSampleRate(kRate);
    fx.setParameter(2, 1.0f); // fast
    fx.setParameter(8, 1.0f);
    fx.setParameter(9, 1.0f);
    Stereo s(static_cast<size_t>(kRate));
    run(fx, s);
    EXPECT_GT(fx.hornSpeed(), 0.0f);
    fx.setParameter(2, 0.0f);
    EXPECT_EQ(parameterDisplay(fx, 2), "Stop");
    EXPECT_EQ(fx.hornTarget(), 0.0f);
    EXPECT_EQ(fx.drumTarget(), 0.0f);
    Stereo t(size_t(kRate * 4));
    run(fx, t);
    // One braking step per rotor: about 7.2e-5 for the horn and half that for the drum. The speed
    // may end within one step of zero rather than exactly on it, and the factor 1.001 leaves room
    // for float rounding.
    const float alphaH = std::exp(4.6f * 0.5f) * 14000.0f / (kRate * kRate);
    const float alphaD = std::exp(4.6f * 0.5f) * 7000.0f / (kRate * kRate);
    EXPECT_LE(std::fabs(fx.hornSpeed()), alphaH * 1.001f);
    EXPECT_LE(std::fabs(fx.drumSpeed()), alphaD * 1.001f);
}

TEST(FxRotary, AStoppedHornThatCreepsBackwardsStaysInItsTurn)
{
    // At rest the braking alternates between 0 and minus one step, so the
    // horn creeps backwards; its phase must wrap, or the all-pass sweep
    // leaves the stable range within a minute at the fastest braking.
    FX_Rotary fx;
    fx.setSampleRate(kRate);
    fx.setParameter(2, 0.0f);
    fx.setParameter(8, 1.0f);
    Stereo s(static_cast<size_t>(kRate * 40));
    s.left = sine(3000.0f, 0.5f, kRate, s.size());
    s.right = s.left;
    run(fx, s, 1024);
    EXPECT_TRUE(fx.hornPhase() > -1.0f && fx.hornPhase() <= 1.0f) << fx.hornPhase();
    EXPECT_LT(peak(s.left, 0, s.size()), 4.0);
    EXPECT_LT(peak(s.right, 0, s.size()), 4.0);
}

TEST(FxRotary, LowRatesAreRaisedAndTheHornPositionIsReported)
{
    FX_Rotary fx;
    fx.setSampleRate(22050.0f);
    EXPECT_EQ(fx.sampleRate, 24000.0f);
    EXPECT_EQ(fx.controlInterval, 240);
    // The value -1 lies outside the range checked for record[1], so that check also proves the
    // effect wrote it, while record[0] must keep its -1. The effect writes here during process, so
    // the array has to outlive those calls.
    float record[2] = {-1.0f, -1.0f};
    fx.setMeter(record);
    fx.setParameter(2, 1.0f);
    Stereo s(4096);
    // The buffer size has to be a multiple of 256, because the last block is not shortened.
    for (size_t pos = 0; pos < s.size(); pos += 256) {
        float* buffers[2] = {s.left.data() + pos, s.right.data() + pos};
        fx.process(buffers, 256, 0.0);
        EXPECT_TRUE(record[1] >= 0.0f && record[1] <= 8.0f) << record[1];
    }
    EXPECT_EQ(record[0], -1.0f);
}

TEST(FxDetune, WithoutDetuneBothVoicesReadOneWindowBack)
{
    FX_Detune fx;
    fx.setSampleRate(kRate);
    fx.setParameter(0, 1.0f);
    fx.setParameter(2, 0.0f);
    // 0.0225 s * 44100 is 992.25, cut to 992 samples, so the impulses at 10 and 20 reappear at
    // 1002 and 1012.
    const int32_t window = int32_t((0.035f * 0.5f + 0.005f) * kRate);
    EXPECT_EQ(fx.window(), window);
    Stereo s(4096);
    s.left[10] = 1.0f;
    s.right[20] = 1.0f;
    run(fx, s);
    EXPECT_FLOAT_EQ(s.left[size_t(10 + window)], 1.0f);
    EXPECT_FLOAT_EQ(s.right[size_t(20 + window)], 1.0f);
    EXPECT_NEAR(peak(s.left, 0, s.size()), 1.0, 1e-6);
}

TEST(FxDetune, ShiftsTheLeftDownAndTheRightUpByFiftyCents)
{
    FX_Detune fx;
    fx.setSampleRate(kRate);
    fx.setParameter(0, 1.0f);
    fx.setParameter(2, 1.0f);
    EXPECT_EQ(parameterDisplay(fx, 2), "50.0 \xC2\xA2");
    Stereo s(size_t(kRate * 3));
    s.left = sine(1000.0f, 0.5f, kRate, s.size());
    s.right = s.left;
    run(fx, s);
    // Fifty cents is half a semitone: 971.5 Hz down and 1029.3 Hz up. The tolerance of 3 Hz is
    // about 5 cents.
    const double down = 1000.0 * std::pow(2.0, -50.0 / 1200.0);
    const double up = 1000.0 * std::pow(2.0, 50.0 / 1200.0);
    EXPECT_NEAR(frequencyOf(s.left, size_t(kRate / 2), s.size(), kRate), down, 3.0);
    EXPECT_NEAR(frequencyOf(s.right, size_t(kRate / 2), s.size(), kRate), up, 3.0);
}

TEST(FxModLR, RoutingAndDryPathWithoutMix)
{
    struct Case
    {
        float thru;
        bool leftFromLeft, rightFromRight;
    };
    // A thru of 0 sends the left input to both outputs, 0.5 keeps both in place and 1 sends the
    // right input to both. With mix 0 the modes must not alter a single bit.
    const Case cases[] = {{0.0f, true, false}, {0.5f, true, true}, {1.0f, false, true}};
    for (float mode : {0.0f, 0.3f, 0.6f}) {
        for (const Case& c : cases) {
            FX_Mod_L_R fx;
            fx.setSampleRate(kRate);
            fx.setParameter(0, 0.0f);
            fx.setParameter(2, mode);
            fx.setParameter(5, c.thru);
            Stereo s(1024);
            s.left = sine(440.0f, 0.5f, kRate, s.size());
            s.right = sine(660.0f, 0.4f, kRate, s.size());
            const Stereo in = s;
            run(fx, s);
            EXPECT_EQ(s.left, c.leftFromLeft ? in.left : in.right) << mode << " " << c.thru;
            EXPECT_EQ(s.right, c.rightFromRight ? in.right : in.left) << mode << " " << c.thru;
        }
    }
}

TEST(FxModLR, EnvelopeDuckingSilencesTheCarrierUnderALoudModulator)
{
    // The left channel carries the modulator and the right the carrier. The gain compares the left
    // output with the carrier over the second half, which leaves the envelope a second to settle.
    auto carrierGain = [](float modulator) {
        FX_Mod_L_R fx;
        fx.setSampleRate(kRate);
        fx.setParameter(0, 1.0f);  // no dry signal
        fx.setParameter(2, 0.6f);  // Env Duck
        fx.setParameter(4, 1.0f);  // drive 100
        Stereo s(size_t(kRate * 2));
        std::fill(s.left.begin(), s.left.end(), modulator);
        s.right = sine(1000.0f, 0.25f, kRate, s.size());
        // The copy is needed because run writes its output over the input.
        const std::vector<float> carrier = s.right;
        run(fx, s);
        return rms(s.left, s.size() / 2, s.size()) / rms(carrier, s.size() / 2, s.size());
    };
    EXPECT_NEAR(carrierGain(0.0f), 4.0, 0.01); // silence on the left: 4 m
    // Driven by 100, even 0.02 becomes 2, so a faint modulator has to silence the carrier as a
    // loud one does.
    EXPECT_LT(carrierGain(0.02f), 1e-3);
    EXPECT_LT(carrierGain(0.5f), 1e-3);
}

TEST(FxModLR, VocoderCounterAndAFreshFilterBankOnEveryEntry)
{
    FX_Mod_L_R fx;
    fx.setSampleRate(kRate);
    fx.setParameter(2, 1.0f);
    EXPECT_EQ(parameterDisplay(fx, 2), "Vocoder");
    Stereo one(1);
    run(fx, one);
    // The counter runs downwards through 128 values: one frame takes it from 0 to 127, and 127
    // more bring it back to 0.
    EXPECT_EQ(fx.vocoderCounter(), 127);
    Stereo more(127);
    run(fx, more);
    EXPECT_EQ(fx.vocoderCounter(), 0);
    run(fx, one);
    EXPECT_EQ(fx.vocoderCounter(), 127);

    // Voice and carrier fill the bank; after a round in another mode the
    // vocoder starts again from silence.
    Stereo s(8192);
    s.left = sine(300.0f, 0.5f, kRate, s.size());
    s.right = sine(2000.0f, 0.5f, kRate, s.size());
    run(fx, s);
    EXPECT_GT(peak(s.left, 4096, 8192), 1e-3);
    fx.setParameter(2, 0.0f);
    Stereo silent(256);
    // A block is processed in the other mode, so that process sees both the exit and the new
    // entry. The input is silent from here on, and audible output could only come from old filter
    // state.
    run(fx, silent);
    fx.setParameter(2, 1.0f);
    run(fx, silent);
    EXPECT_LT(peak(silent.left, 0, silent.size()), 1e-6);
}

TEST(FxModLR, VocoderStaysStableAtLowRates)
{
    for (float rate : {8000.0f, 16000.0f, 22050.0f}) {
        FX_Mod_L_R fx;
        fx.setSampleRate(rate);
        fx.setParameter(0, 1.0f);
        fx.setParameter(2, 1.0f);
        fx.setParameter(3, 0.0f);
        fx.setParameter(4, 1.0f);
        Stereo s(size_t(rate * 2));
        s.left[0] = s.right[0] = 1.0f;
        for (size_t i = 1; i < s.size(); ++i) // a voice-like buzz on both sides
            s.left[i] = s.right[i] = (i % 80) < 2 ? 0.5f : 0.0f;
        run(fx, s);
        // A loose limit, 100 against an input of at most 1, so it reacts to runaway growth and not
        // to a merely loud output.
        EXPECT_LT(peak(s.left, 0, s.size()), 100.0) << rate;
    }
}

} // namespace

} // namespace effectsmodulationtest
