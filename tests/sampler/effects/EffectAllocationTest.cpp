// Effects whose buffers cannot be allocated pass their audio through.
#include "sampler/effects/FX.h"
#include "sampler/effects/FXWrapper.h"
#include "sampler/effects/FX_Chorus.h"
#include "sampler/effects/FX_Delay.h"
#include "sampler/effects/FX_EarlyRef.h"
#include "sampler/effects/FX_Ensemble.h"
#include "sampler/effects/FX_Flanger.h"
#include "sampler/effects/FX_HallRev.h"
#include "sampler/effects/FX_NonLinRev.h"
#include "sampler/effects/FX_QuadChorus.h"
#include "sampler/effects/FX_Reverb.h"
#include "sampler/effects/FX_SpaceChorus.h"
#include "sampler/effects/FX_StereoDel.h"
#include "sampler/effects/FX_TapeDel.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "tests/sampler/effects/EffectTestSupport.h"
#include "tests/sampler/effects/FailingArrays.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// Depends on the index alone, so the expected sample can be computed again at any position without
// keeping a copy of the input.
float wave(int32_t i)
{
    return std::sin(float(i) * 0.02f) * 0.5f;
}

// Each effect is built normally, loses its buffers at the rate change and must then return its
// input bit for bit. Exact comparison is intended: even a dry path with a slightly different gain
// would fail.
TEST(EffectAllocation, FailedBuffersPassTheAudioThrough)
{
    std::unique_ptr<FX> all[] = {
        std::make_unique<FX_HallRev>(),  std::make_unique<FX_NonLinRev>(), std::make_unique<FX_EarlyRef>(),
        std::make_unique<FX_Reverb>(),   std::make_unique<FX_Delay>(),     std::make_unique<FX_LongDel>(),
        std::make_unique<FX_StereoDel>(), std::make_unique<FX_TapeDel>(),  std::make_unique<FX_Flanger>(),
        std::make_unique<FX_Chorus>(),   std::make_unique<FX_Ensemble>(),  std::make_unique<FX_QuadChorus>(),
        std::make_unique<FX_SpaceChorus>(),
    };
    for (auto& fx : all) {
        char name[100] = {};
        fx->getParameterName(-1, name);
        // The flag is raised only around setSampleRate, so the vectors in runFx are not affected.
        // It is lowered before any assertion can leave the test, as otherwise it would stay raised
        // for the tests that follow.
        failNothrowArrays() = true;
        fx->setSampleRate(44100.0f);
        failNothrowArrays() = false;
        const FxRun out = runFx(*fx, 4096, wave);
        for (int32_t i = 0; i < 4096; ++i) {
            ASSERT_EQ(out.left[size_t(i)], wave(i)) << name << " at " << i;
            ASSERT_EQ(out.right[size_t(i)], wave(i)) << name << " at " << i;
        }
        // The next rate change gets its buffers and the effect works again.
        fx->setSampleRate(44100.0f);
        // The rate is the same as in the failed attempt, so an effect that skips an unchanged rate
        // would stay without buffers and fail here. A whole second is run because echoes arrive
        // late: the default delay alone takes 16697 samples.
        const FxRun again = runFx(*fx, 44100, wave);
        bool changed = false;
        for (int32_t i = 0; i < 44100 && !changed; ++i)
            changed = again.left[size_t(i)] != wave(i);
        EXPECT_TRUE(changed) << name;
    }
}

// Covers whatever the registry holds, including types that need no buffers, so it asks only for
// finite output and not for an unchanged signal.
TEST(EffectAllocation, EveryRegisteredTypeSurvivesFailedBuffers)
{
    VsEffectRegistry::registerAll();
    for (int32_t t = 0; t < VsEffectRegistry::getCount(); ++t) {
        VsEffect* e = VsEffectRegistry::createEffect(t);
        ASSERT_NE(e, nullptr);
        failNothrowArrays() = true;
        e->setSampleRate(48000.0f, 64);
        e->setActive(true);
        failNothrowArrays() = false;
        float l[64], r[64];
        float* pair[2] = {l, r};
        for (int32_t b = 0; b < 100; ++b) {
            for (int32_t i = 0; i < 64; ++i)
                l[i] = r[i] = wave(b * 64 + i);
            e->process(pair, 64, 120.0, 0.0);
            for (int32_t i = 0; i < 64; ++i)
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << VsEffectRegistry::getName(t);
        }
        e->release();
    }
}

TEST(EffectAllocation, UnusableRatesKeepTheLastOne)
{
    VsEffectRegistry::registerAll();
    VsEffect* e = VsEffectRegistry::createEffectByName("Long Delay");
    e->setSampleRate(48000.0f, 64);
    // 3.0e9 is finite and positive but larger than an int32_t can hold. NaN compares false with
    // everything, so a plain test for rates at or below zero would let it through.
    for (float bad : {0.0f, -44100.0f, 3.0e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        e->setSampleRate(bad, 64);
        EXPECT_EQ(e->getSampleRate(), 48000.0f);
    }
    e->release();
}

} // namespace
