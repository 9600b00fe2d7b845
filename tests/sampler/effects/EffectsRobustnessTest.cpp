// What every tone, dynamics, distortion and modulation effect must survive:
// impulses, silence, NaN and infinity, parameters and rates out of range, and
// buffers that could not be allocated.
#include "FailingArrays.h"
#include "FxSignalTestSupport.h"

#include "sampler/effects/FX_AmpSim.h"
#include "sampler/effects/FX_Compressor.h"
#include "sampler/effects/FX_Degrade.h"
#include "sampler/effects/FX_Detune.h"
#include "sampler/effects/FX_Distort.h"
#include "sampler/effects/FX_Enhancer.h"
#include "sampler/effects/FX_Gate.h"
#include "sampler/effects/FX_Limiter.h"
#include "sampler/effects/FX_Mod_L_R.h"
#include "sampler/effects/FX_MultiBand.h"
#include "sampler/effects/FX_Overdrive.h"
#include "sampler/effects/FX_PanTrem.h"
#include "sampler/effects/FX_ParaEQ.h"
#include "sampler/effects/FX_Rotary.h"
#include "sampler/effects/FX_ShelfEQ.h"
#include "sampler/effects/FX_Stereo.h"
#include "sampler/effects/FX_TalkBox.h"
#include "sampler/effects/FX_Wah.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <xmmintrin.h>

namespace fxtest {

// Turns a type into a factory, so that a test can make as many fresh, default-constructed effects
// as it needs from one table entry. The caller owns each result.
template <class T>
std::function<std::unique_ptr<FX>()> maker()
{
    return [] { return std::unique_ptr<FX>(new T); };
}

// Tests find an effect by its index here, and EffectNames pairs the same index with its list of
// names, so a new effect needs its name at the same place there. Building the table constructs no
// effect, only the factories.
std::vector<EffectCase> allEffects()
{
    return {
        {"FX_PanTrem", maker<FX_PanTrem>()},     {"FX_Stereo", maker<FX_Stereo>()},
        {"FX_Rotary", maker<FX_Rotary>()},       {"FX_Detune", maker<FX_Detune>()},
        {"FX_Wah", maker<FX_Wah>()},             {"FX_TalkBox", maker<FX_TalkBox>()},
        {"FX_ShelfEQ", maker<FX_ShelfEQ>()},     {"FX_ParaEQ", maker<FX_ParaEQ>()},
        {"FX_Enhancer", maker<FX_Enhancer>()},   {"FX_Limiter", maker<FX_Limiter>()},
        {"FX_Compressor", maker<FX_Compressor>()}, {"FX_MultiBand", maker<FX_MultiBand>()},
        {"FX_Gate", maker<FX_Gate>()},           {"FX_Distort", maker<FX_Distort>()},
        {"FX_Overdrive", maker<FX_Overdrive>()}, {"FX_Degrade", maker<FX_Degrade>()},
        {"FX_AmpSim", maker<FX_AmpSim>()},       {"FX_Mod_L_R", maker<FX_Mod_L_R>()},
    };
}

} // namespace fxtest

namespace {

using namespace fxtest;

// The parameter is an index into allEffects(), not an effect, so each test case makes its own
// instances and nothing carries over from one case to the next.
class FxRobustness : public ::testing::TestWithParam<size_t>
{
};

// The classic generator, so that the parameter sets are the same on every run.
struct Lcg
{
    uint32_t x = 1;
    float next()
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition, which keeps the sequence the same
        // on every platform. From x = 1 the state becomes 2745024, its upper half is 41, and the
        // first value is 41 / 32767, about 0.00125. Both 0 and 1 can occur.
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7fff) / 32767.0f;
    }
};

// Parameter sets: the defaults, all 0, all 1, and random ones.
std::vector<std::vector<float>> parameterSets(const FX& fx)
{
    std::vector<std::vector<float>> sets;
    std::vector<float> defaults;
    for (int32_t i = 0; i < FX::kNumParams; ++i)
        defaults.push_back(fx.value(i));
    // The order gives the set number in failure messages its meaning: 0 is the defaults, 1 all
    // zeros, 2 all ones, 3 to 5 random. The defaults are right only if the effect passed in is
    // untouched.
    sets.push_back(defaults);
    sets.push_back(std::vector<float>(FX::kNumParams, 0.0f));
    sets.push_back(std::vector<float>(FX::kNumParams, 1.0f));
    // One generator serves all three random sets; made inside the loop it would repeat the same
    // set three times.
    Lcg random;
    for (int32_t s = 0; s < 3; ++s) {
        std::vector<float> set;
        for (int32_t i = 0; i < FX::kNumParams; ++i)
            set.push_back(random.next());
        sets.push_back(set);
    }
    return sets;
}

// The set must hold at least FX::kNumParams values, as those from parameterSets() do.
void apply(FX& fx, const std::vector<float>& set)
{
    for (int32_t i = 0; i < FX::kNumParams; ++i)
        fx.setParameter(i, set[size_t(i)]);
}

// Stops at the first bad sample and describes it in why, which is left as it was when all is well.
// A sample exactly at the bound passes.
bool allFinite(const Stereo& s, double bound, std::string& why)
{
    for (size_t i = 0; i < s.size(); ++i) {
        for (float v : {s.left[i], s.right[i]}) {
            // NaN needs the isfinite test: it compares false with everything, so the bound alone
            // would let it through.
            if (!std::isfinite(v) || std::fabs(v) > bound) {
                why = "sample " + std::to_string(i) + " is " + std::to_string(v);
                return false;
            }
        }
    }
    return true;
}

TEST_P(FxRobustness, ImpulseGivesFiniteBoundedOutputAndDiesAway)
{
    const EffectCase c = allEffects()[GetParam()];
    for (float rate : {22050.0f, 44100.0f, 96000.0f}) {
        const auto sets = parameterSets(*c.make());
        for (size_t k = 0; k < sets.size(); ++k) {
            // A new effect for each set, so that the tail of one set cannot be measured as part of
            // the next.
            auto fx = c.make();
            fx->setSampleRate(rate);
            apply(*fx, sets[k]);
            Stereo s(size_t(rate * 2));
            s.left[0] = 1.0f;
            s.right[0] = 1.0f;
            run(*fx, s);
            std::string why;
            // The limiters have no look-ahead: the first driven sample passes before the envelope rises.
            EXPECT_TRUE(allFinite(s, 1000.0, why)) << c.className << " at " << rate << " Hz, set " << k << ": " << why;
            // After the tail the output is silent again, except where the
            // amplifier's feedback loop sustains (as it is meant to).
            if (std::string(c.className) == "FX_AmpSim" && fx->getParameter(4) > 0.0f)
                continue;
            // Only the last eighth of the two seconds must be quiet, a quarter of a second at any
            // rate: at 44100 Hz, frames 77175 to 88199.
            const size_t n = s.size();
            EXPECT_LT(peak(s.left, n - n / 8, n), 1e-3) << c.className << " at " << rate << " Hz, set " << k;
            EXPECT_LT(peak(s.right, n - n / 8, n), 1e-3) << c.className << " at " << rate << " Hz, set " << k;
        }
    }
}

TEST_P(FxRobustness, SilenceInGivesSilenceOut)
{
    const EffectCase c = allEffects()[GetParam()];
    auto fx = c.make();
    fx->setSampleRate(44100.0f);
    Stereo s(44100);
    run(*fx, s);
    EXPECT_LT(peak(s.left, 0, s.size()), 1e-6) << c.className;
    EXPECT_LT(peak(s.right, 0, s.size()), 1e-6) << c.className;
}

TEST_P(FxRobustness, TailsHoldNoSubnormalsAndTheCallersFloatModeComesBack)
{
    const EffectCase c = allEffects()[GetParam()];
    const unsigned before = _mm_getcsr();
    // Clears flush-to-zero (0x8000) and denormals-are-zero (0x0040) in the SSE control register,
    // so subnormals in the output can only be missing because the wrapped effect dealt with them.
    _mm_setcsr(before & ~0x8040u); // the caller runs without flush-to-zero
    const unsigned callerMode = _mm_getcsr();
    Wrapped w(c.make(), 44100.0f);
    for (int32_t i = 0; i < FX::kNumParams; ++i)
        w.fx().setParameter(i, 0.5f);
    Stereo s(44100 * 3);
    // Opposite impulses put the signal into the difference of the channels, where the sum is zero.
    s.left[0] = 1.0f;
    s.right[0] = -1.0f;
    runWrapped(*w.effect, s);
    size_t subnormals = 0;
    // A frame counts once even if both of its channels are subnormal.
    for (size_t i = 0; i < s.size(); ++i)
        subnormals += std::fpclassify(s.left[i]) == FP_SUBNORMAL || std::fpclassify(s.right[i]) == FP_SUBNORMAL;
    EXPECT_EQ(subnormals, 0u) << c.className;
    // The control bits come back (the low six are sticky exception flags that any float work sets).
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, callerMode & ~0x3Fu) << c.className;
    // Later tests on this thread get their own mode back. The checks above are EXPECTs, which do
    // not return, so this runs even when they fail.
    _mm_setcsr(before);
}

TEST_P(FxRobustness, NanAndInfinityInTheInputDoNotStay)
{
    const EffectCase c = allEffects()[GetParam()];
    // FLT_MAX is finite and passes a plain isfinite test, but doubling or squaring it overflows to
    // infinity.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), FLT_MAX};
    for (float v : bad) {
        Wrapped w(c.make(), 44100.0f);
        Stereo s(44100 * 3);
        for (size_t i = 0; i < 64; ++i)
            s.left[i] = s.right[i] = v;
        const std::vector<float> tone = sine(440.0f, 0.5f, 44100.0f, s.size());
        for (size_t i = 64; i < s.size(); ++i)
            s.left[i] = s.right[i] = tone[i];
        runWrapped(*w.effect, s);
        std::string why;
        // The wide bound lets a large transient through as long as it is finite; the level is
        // judged at the end of the run.
        EXPECT_TRUE(allFinite(s, 1e12, why)) << c.className << " after " << v << ": " << why;
        // Envelopes that followed the limited input come back down.
        const size_t n = s.size();
        // The last sixth is half a second: from frame 110250 of 132300, almost two and a half
        // seconds after the bad input.
        EXPECT_LT(peak(s.left, n - n / 6, n), 10.0) << c.className << " after " << v;
    }
}

TEST_P(FxRobustness, ParameterIndicesAndValuesOutOfRangeAreRefusedOrClamped)
{
    const EffectCase c = allEffects()[GetParam()];
    auto fx = c.make();
    fx->setSampleRate(44100.0f);
    // Nothing is compared here; the calls must merely do no harm. Index -1 has a meaning
    // elsewhere, as parameterName() returns the effect's own name for it.
    for (int32_t index : {-1, 12, 13, 1000, -1000})
        fx->setParameter(index, 0.3f);
    for (int32_t i = 0; i < FX::kNumParams; ++i) {
        const float old = fx->getParameter(i);
        fx->setParameter(i, std::numeric_limits<float>::quiet_NaN());
        EXPECT_EQ(fx->getParameter(i), old) << c.className << " parameter " << i;
        fx->setParameter(i, 7.0f);
        EXPECT_EQ(fx->getParameter(i), 1.0f) << c.className << " parameter " << i;
        // The text is not checked; the call shows that the display copes with a value at the end
        // of its range.
        parameterDisplay(*fx, i);
        fx->setParameter(i, -3.0f);
        EXPECT_EQ(fx->getParameter(i), 0.0f) << c.className << " parameter " << i;
        parameterDisplay(*fx, i);
    }
    EXPECT_EQ(parameterName(*fx, 12), "") << c.className;
    const bool synced = std::string(c.className) == "FX_Wah" || std::string(c.className) == "FX_TalkBox";
    EXPECT_EQ(parameterName(*fx, 1), synced ? "Sync" : "") << c.className;
    // The loop has left every parameter at 0, so this run uses that extreme setting.
    Stereo s(4096);
    s.left = sine(1000.0f, 0.5f, 44100.0f, s.size());
    s.right = s.left;
    run(*fx, s);
    std::string why;
    EXPECT_TRUE(allFinite(s, 50.0, why)) << c.className << ": " << why;
}

TEST_P(FxRobustness, UnusableSampleRatesKeepTheEffectWorking)
{
    const EffectCase c = allEffects()[GetParam()];
    auto fx = c.make();
    // One effect goes through all the rates in turn, so it must also recover from each bad one.
    // The list ends with an ordinary rate.
    for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(), 1e12f, 1.0f, 8000.0f}) {
        fx->setSampleRate(rate);
        // NaN would fail both comparisons, so a rate that was stored unchecked is caught too.
        EXPECT_TRUE(fx->sampleRate >= 1000.0f && fx->sampleRate <= 1e6f) << c.className << " at " << rate;
        Stereo s(8192);
        s.left = sine(300.0f, 0.5f, 8000.0f, s.size());
        s.right = s.left;
        run(*fx, s);
        std::string why;
        EXPECT_TRUE(allFinite(s, 50.0, why)) << c.className << " at " << rate << ": " << why;
    }
}

TEST_P(FxRobustness, AFailedBufferAllocationPassesAudioThrough)
{
    const EffectCase c = allEffects()[GetParam()];
    auto fx = c.make();
    fx->setSampleRate(44100.0f);
    // Only the nothrow array form of new fails, and only on this thread, so vectors and strings
    // still get their memory. The flag is cleared before the test allocates anything of its own.
    failNothrowArrays() = true;
    fx->setSampleRate(48000.0f); // new lengths: every buffer is made anew and fails
    failNothrowArrays() = false;
    Stereo s(4096);
    s.left = sine(1000.0f, 0.5f, 48000.0f, s.size());
    s.right = sine(700.0f, 0.25f, 48000.0f, s.size());
    const Stereo in = s;
    run(*fx, s);
    std::string why;
    EXPECT_TRUE(allFinite(s, 50.0, why)) << c.className << ": " << why;
    // Effects with buffers pass the audio through; the others work as always.
    if (std::string(c.className) == "FX_Stereo" || std::string(c.className) == "FX_Rotary"
        || std::string(c.className) == "FX_Detune" || std::string(c.className) == "FX_AmpSim") {
        EXPECT_EQ(s.left, in.left) << c.className;
        EXPECT_EQ(s.right, in.right) << c.className;
    }
    // A later rate with memory to spare brings the effect back.
    fx->setSampleRate(44100.0f);
    run(*fx, s);
    EXPECT_TRUE(allFinite(s, 50.0, why)) << c.className << ": " << why;
}

TEST(FxRobustnessAll, EffectNames)
{
    const char* names[] = {"Pan / Tremolo", "Stereo Width", "Rotary", "Detune", "Wah Pedal", "TalkBox",
                           "Shelf EQ", "Parametric EQ", "Enhancer", "Limiter", "Compressor", "Multiband Comp",
                           "Gate", "Distortion", "Overdrive", "Bit Reduction", "Amp Simulator", "Modulate L->R"};
    const auto effects = allEffects();
    // An ASSERT, because the loop would read past the end of names if the table were longer.
    ASSERT_EQ(effects.size(), std::size(names));
    for (size_t i = 0; i < effects.size(); ++i)
        EXPECT_EQ(parameterName(*effects[i].make(), -1), names[i]);
}

// The generator makes readable names such as Each/FxRobustness.SilenceInGivesSilenceOut/FX_Gate,
// which can be used in a filter. They must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Each, FxRobustness, ::testing::Range<size_t>(0, allEffects().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(allEffects()[info.param].className); });

} // namespace
