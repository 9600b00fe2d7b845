// Effects keep every setting through a host's save and restore of the built
// Tessel.so: each effect type in a Program FX slot and in a zone's Insert FX
// slot comes back with all its parameters, and a distortion plays the same
// note after the restore as before it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"
#include "PluginTestSupport.h"

namespace tesseleffectstatetest {

namespace {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr float kRate = 44100.0f;
// A zone's output -1 is "Ins.1 FX" when that slot holds an effect, else "Prog. FX".
constexpr int32_t kFirstEffectBus = -1;

VstSampler* samplerOf(const VstTestHost& host)
{
    return static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
}

// The Program FX row (the program's insert row) or the row the zones' Insert
// FX buses feed (its send row) of a program in the module.
VsEffectSlots* rowOf(const VstTestHost& host, int32_t program, bool programFx)
{
    VstSamplerPatch* patch = samplerOf(host)->getProgramPatch(program);
    if (!patch)
        return nullptr;
    return programFx ? patch->getInsertEffects(false) : patch->getSendEffects(false);
}

std::vector<uint8_t> bankChunk(VstTestHost& host)
{
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
    EXPECT_GT(size, 0);
    if (size <= 0 || !data)
        return {};
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A value of [0, 1] well away from the default.
float movedFrom(float value, int32_t index)
{
    float v = std::fmod(value + 0.37f + 0.013f * float(index), 1.0f);
    if (std::fabs(v - value) < 0.1f)
        v = std::fmod(v + 0.3f, 1.0f);
    return v;
}

} // namespace

// Every effect type, four to a row: programs 0 to 6 hold the 28 types in their
// Program FX rows and, shifted by two, in their Insert FX rows. Each parameter
// is moved off its default in the module, the host takes the bank chunk, and a
// fresh instance restores every parameter, switch and name.
TEST(TesselEffectState, EveryParameterOfEveryEffectTypeComesBackFromTheHostChunk)
{
    testsupport::TempHome home;
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    writeBytes(wave, sineWave(2000));
    VsEffectRegistry::registerAll();
    const int32_t types = VsEffectRegistry::getCount();
    ASSERT_EQ(types, 28);
    const int32_t programs = (types + 3) / 4;
    auto typeAt = [&](int32_t program, bool programFx, int32_t slot) {
        return (4 * program + slot + (programFx ? 0 : 2)) % types;
    };

    VstSamplerEdit maker(quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    for (int32_t p = 0; p < programs; ++p) {
        VstSamplerPatch* patch = maker.getProgramPatch(p);
        ASSERT_NE(patch, nullptr);
        VstSample* zone = newPlainZone(maker, patch, wave, 0, 127, 60);
        ASSERT_TRUE(patch->addSample(zone));
        for (const bool programFx : {true, false}) {
            VsEffectSlots* row = programFx ? patch->getInsertEffects(true) : patch->getSendEffects(true);
            for (int32_t s = 0; s < 4; ++s) {
                VsEffect* effect = VsEffectRegistry::createEffect(typeAt(p, programFx, s));
                ASSERT_NE(effect, nullptr);
                row->setEffect(s, effect);
                row->setActive(s, s != 3); // the last slot stays switched off
            }
        }
    }
    const std::vector<uint8_t> start = takeChunk(maker, true);

    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(kRate, kBlock);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(start.size()), const_cast<uint8_t*>(start.data())), 1);
    for (int32_t p = 0; p < programs; ++p)
        for (const bool programFx : {true, false}) {
            VsEffectSlots* row = rowOf(host, p, programFx);
            ASSERT_NE(row, nullptr);
            for (int32_t s = 0; s < 4; ++s) {
                VsEffect* effect = row->getEffect(s);
                ASSERT_NE(effect, nullptr);
                for (int32_t i = 0; i < effect->getNumParameters(); ++i)
                    effect->setParameter(i, movedFrom(effect->getParameter(i), i));
            }
        }
    // One block lets every effect take up its new values, as it does while a host plays.
    host.render(kBlock);
    const std::vector<uint8_t> saved = bankChunk(host);

    VstTestHost fresh;
    ASSERT_TRUE(fresh.load()) << fresh.error();
    fresh.start(kRate, kBlock);
    ASSERT_EQ(fresh.dispatch(vst::effSetChunk, 0, intptr_t(saved.size()), const_cast<uint8_t*>(saved.data())), 1);
    for (int32_t p = 0; p < programs; ++p)
        for (const bool programFx : {true, false}) {
            VsEffectSlots* before = rowOf(host, p, programFx);
            VsEffectSlots* after = rowOf(fresh, p, programFx);
            ASSERT_NE(after, nullptr) << "program " << p;
            for (int32_t s = 0; s < 4; ++s) {
                VsEffect* was = before->getEffect(s);
                VsEffect* is = after->getEffect(s);
                const std::string name = VsEffectRegistry::getName(typeAt(p, programFx, s));
                const char* where = programFx ? "Program FX" : "Insert FX";
                ASSERT_NE(is, nullptr) << name << " in " << where << " slot " << s + 1;
                EXPECT_STREQ(is->getName(), name.c_str());
                EXPECT_EQ(is->isActive(), s != 3) << name;
                ASSERT_EQ(is->getNumParameters(), was->getNumParameters()) << name;
                for (int32_t i = 0; i < is->getNumParameters(); ++i) {
                    char label[100] = {};
                    is->getParameterName(i, label);
                    EXPECT_EQ(is->getParameter(i), was->getParameter(i))
                        << name << " in " << where << ": parameter " << i + 1 << " \"" << label << "\"";
                }
            }
        }
}

namespace {

// A note of the test sine through a Distortion with every setting moved, its
// Out and Tone among them: mix 1 (wet only), drive, bias, out, and a tone in
// the high-pass half.
constexpr float kDistortion[] = {1.0f, 0.3f, 0.4f, 0.8f, 0.7f};
// Frames of the note that are measured: whole periods of the sine, past the
// tone filter's settling at the note's start.
constexpr int32_t kSkip = 1024;
constexpr int32_t kMeasured = 4000;
constexpr int32_t kHarmonics = 8;

struct Heard
{
    float peak = 0.0f;
    // Magnitude of harmonic k (1 = the fundamental).
    double harmonic[kHarmonics + 1] = {};
};

Heard measure(const std::vector<float>& left)
{
    Heard heard;
    for (int32_t f = kSkip; f < kSkip + kMeasured && f < int32_t(left.size()); ++f)
        heard.peak = std::max(heard.peak, std::fabs(left[size_t(f)]));
    for (int32_t k = 1; k <= kHarmonics; ++k) {
        std::complex<double> sum;
        for (int32_t f = 0; f < kMeasured; ++f)
            sum += double(left[size_t(kSkip + f)]) * std::polar(1.0, -2.0 * M_PI * k * f / kSinePeriod);
        heard.harmonic[k] = std::abs(sum) * 2.0 / kMeasured;
    }
    return heard;
}

class DistortionSlot : public ::testing::TestWithParam<bool>
{
protected:
    bool programFx() const { return GetParam(); }

    // Key 60 from the start of a block for 12 blocks, then its end and the
    // blocks until the outputs are quiet again.
    std::vector<float> note(VstTestHost& host)
    {
        std::vector<float> left;
        host.sendMidi({{0, 0x90, 60, 100}});
        for (int32_t b = 0; b < 12; ++b) {
            host.render(kBlock);
            left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        host.sendMidi({{0, 0x80, 60, 0}});
        for (int32_t b = 0; b < 40; ++b)
            host.render(kBlock);
        return left;
    }
    // The zone's sample comes into memory on the streaming thread.
    Heard heardOnceLoaded(VstTestHost& host)
    {
        Heard heard;
        const bool sounded = pollUntil([&] {
            heard = measure(note(host));
            return heard.harmonic[1] > 0.01;
        });
        EXPECT_TRUE(sounded) << "the note through the distortion stays silent";
        return heard;
    }

    testsupport::TempHome home;
};

} // namespace

TEST_P(DistortionSlot, ANoteSoundsTheSameAfterTheHostRestoresTheProgram)
{
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    writeBytes(wave, sineWave(20000));
    const std::vector<uint8_t> start =
        plainZoneChunk(wave, true, [&](VstSamplerEdit&, VstSamplerPatch& patch, VstSample& zone) {
            zone.output = kFirstEffectBus;
            VsEffectSlots* inserts = patch.getInsertEffects(true);
            VsEffectSlots* sends = patch.getSendEffects(true);
            VsEffect* distortion = VsEffectRegistry::createEffectByName("Distortion");
            ASSERT_NE(distortion, nullptr);
            VsEffectSlots* row = programFx() ? inserts : sends;
            row->setEffect(0, distortion);
            row->setActive(0, true);
        });
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(kRate, kBlock);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(start.size()), const_cast<uint8_t*>(start.data())), 1);
    VsEffectSlots* row = rowOf(host, 0, programFx());
    ASSERT_NE(row, nullptr);
    VsEffect* distortion = row->getEffect(0);
    ASSERT_NE(distortion, nullptr);
    ASSERT_EQ(distortion->getNumParameters(), 5);
    for (int32_t i = 0; i < 5; ++i)
        distortion->setParameter(i, kDistortion[i]);
    const Heard before = heardOnceLoaded(host);
    // What the settings make of the sine: clipped and shaped, with odd harmonics.
    EXPECT_GT(before.peak, 0.05f);
    EXPECT_GT(before.harmonic[3], 0.1 * before.harmonic[1]);

    const std::vector<uint8_t> saved = bankChunk(host);
    VstTestHost fresh;
    ASSERT_TRUE(fresh.load()) << fresh.error();
    fresh.start(kRate, kBlock);
    ASSERT_EQ(fresh.dispatch(vst::effSetChunk, 0, intptr_t(saved.size()), const_cast<uint8_t*>(saved.data())), 1);
    const Heard after = heardOnceLoaded(fresh);
    EXPECT_NEAR(after.peak, before.peak, 0.01f * before.peak);
    for (int32_t k = 1; k <= kHarmonics; ++k)
        EXPECT_NEAR(after.harmonic[k], before.harmonic[k], 0.01 * before.harmonic[1]) << "harmonic " << k;
}

INSTANTIATE_TEST_SUITE_P(Slots, DistortionSlot, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ProgramFx" : "ZoneInsertFx");
                         });

} // namespace tesseleffectstatetest
