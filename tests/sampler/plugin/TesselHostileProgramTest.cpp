// Programs a host hands the built Tessel.so that are large or hold values no
// editor makes: they load without stalling the host's thread, and what they
// play stays finite.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"
#include "PluginTestSupport.h"

namespace hostileprogram {

constexpr int32_t kHostBlock = 512;

struct Loaded
{
    bool accepted = false;
    double seconds = 0.0;
};

Loaded setProgram(VstTestHost& host, std::vector<uint8_t> chunk)
{
    const auto start = std::chrono::steady_clock::now();
    Loaded result;
    result.accepted = host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()) == 1;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// Renders key 60 for `blocks` blocks; the largest magnitude of both outputs,
// infinity when a sample is no finite number.
float peakOfNote(VstTestHost& host, int32_t blocks)
{
    float peak = 0.0f;
    host.sendMidi({{0, 0x90, 60, 127}});
    for (int32_t b = 0; b < blocks; ++b) {
        if (b == blocks / 2)
            host.sendMidi({{0, 0x80, 60, 0}});
        host.render(kHostBlock);
        for (const std::vector<float>& channel : host.outputs())
            for (const float v : channel)
                peak = std::isfinite(v) ? std::max(peak, std::fabs(v)) : std::numeric_limits<float>::infinity();
    }
    return peak;
}

} // namespace hostileprogram

TEST(TesselHostileProgram, FullRangeProgramsLoadWithoutStallingTheHost)
{
    testsupport::TempHome home;
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(4000));
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(44100.0f, hostileprogram::kHostBlock);
    // Every zone over every key and velocity: each key-map entry lists them all.
    struct Case
    {
        int32_t zones;
        double limitSeconds; // generous: sanitizers and a busy machine
    } cases[] = {{16, 10.0}, {64, 10.0}, {256, 15.0}, {512, 20.0}, {2048, 60.0}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> chunk =
            plugintest::plainZoneChunk(wave, false, [&](VstSamplerEdit& maker, VstSamplerPatch& patch, VstSample& first) {
                for (int32_t i = 1; i < c.zones; ++i) {
                    VstSample* zone = maker.getSamplesPool()->newSample(&patch);
                    zone->setPath(first.getPath());
                    zone->setKeyRange(0, 127);
                    ASSERT_TRUE(patch.addSample(zone));
                }
            });
        const hostileprogram::Loaded loaded = hostileprogram::setProgram(host, chunk);
        EXPECT_TRUE(loaded.accepted) << c.zones << " zones";
        EXPECT_LT(loaded.seconds, c.limitSeconds) << c.zones << " zones";
    }
}

// Stored values far outside their parameter's range, or no numbers at all,
// are brought into the range as a host's value would be, NaN to the default:
// the program loads, and a note through every stage of the voice stays finite.
TEST(TesselHostileProgram, OutOfRangeStoredValuesPlayFinite)
{
    testsupport::TempHome home;
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int32_t parameter; // the zone parameter that shows the value
        float expected;    // what the host reads back
        void (*damage)(VstSample&, float);
        float value;
    } cases[] = {
        {"fatness 1e30", 14, 1.0f, [](VstSample& z, float v) { z.fatness = v; }, 1e30f},
        {"fatness -1e30", 14, 0.0f, [](VstSample& z, float v) { z.fatness = v; }, -1e30f},
        {"fatness NaN", 14, 0.0f, [](VstSample& z, float v) { z.fatness = v; }, nan},
        {"resonance 1e30", 8, 1.0f, [](VstSample& z, float v) { z.resonance = v; }, 1e30f},
        {"resonance NaN", 8, 0.0f, [](VstSample& z, float v) { z.resonance = v; }, nan},
        {"cutoff -1e30", 7, 0.0f, [](VstSample& z, float v) { z.cutoff = v; }, -1e30f},
        {"cutoff 1e30", 7, 1.0f, [](VstSample& z, float v) { z.cutoff = v; }, 1e30f},
        {"volume 1e30", 0, 1.0f, [](VstSample& z, float v) { z.volume = v; }, 1e30f},
        {"volume NaN", 0, 0.5f, [](VstSample& z, float v) { z.volume = v; }, nan},
        {"output level 1e30", 2, 1.0f, [](VstSample& z, float v) { z.dcaAmount = v; }, 1e30f},
        {"boost 1e30", 227, 1.0f, [](VstSample& z, float v) { z.boost36 = v; }, 1e30f},
        {"fine tune 1e30", 17, 1.0f, [](VstSample& z, float v) { z.tuneFine = v; }, 1e30f},
        {"filter amount -1e30", 9, 0.0f, [](VstSample& z, float v) { z.dcfAmount = v; }, -1e30f},
        {"LFO 1 rate 1e30", 24, 1.0f, [](VstSample& z, float v) { z.lfo1Frequency = v; }, 1e30f},
        {"routing amount 1e30", 32, 1.0f, [](VstSample& z, float v) { z.modValue[0] = v; }, 1e30f},
        {"routing high 1e30", 56, 1.0f, [](VstSample& z, float v) { z.modValueHigh[0] = v; }, 1e30f},
        {"amp envelope levels 1e30", 162, 1.0f,
         [](VstSample& z, float v) {
             for (int32_t i = 0; i < z.ampEnvelope->getCount(); ++i)
                 z.ampEnvelope->getPoint(i).level = v;
         },
         1e30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> chunk =
            plugintest::plainZoneChunk(wave, false, [&](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) {
                // Filter on, so resonance, fatness and cutoff are heard.
                zone.storeFlag(VstSample::kFilterBypass, false);
                zone.filterOn = 1;
                zone.filterType = 0;
                c.damage(zone, c.value);
            });
        VstTestHost host;
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, hostileprogram::kHostBlock);
        if (!hostileprogram::setProgram(host, chunk).accepted) {
            ADD_FAILURE() << "program refused";
            continue;
        }
        const int32_t index = VstSampler::kFirstZoneParameter + c.parameter;
        EXPECT_NEAR(host.effect()->getParameter(host.effect(), index), c.expected, 1e-6);
        // The sample reaches memory shortly after the program loads.
        float peak = 0.0f;
        for (int32_t tries = 0; tries < 40 && peak == 0.0f; ++tries) {
            peak = hostileprogram::peakOfNote(host, 8);
            if (peak == 0.0f)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(std::isfinite(peak));
        EXPECT_LT(peak, 1000.0f);
    }
}
