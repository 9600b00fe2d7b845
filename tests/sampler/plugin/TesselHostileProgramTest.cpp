// Programs a host hands the built Tessel.so that are large or hold values no
// editor makes: they load without stalling the host's thread, and what they
// play stays finite.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleAudioFileNewDs.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "tests/support/ZeroBomb.h"
#include "PlainZoneChunk.h"
#include "PluginTestSupport.h"
#include "ProgramPreloaded.h"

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
// the program loads, and a note through every stage of the voice sounds as
// the value it was brought to does, beside the same program undamaged.
TEST(TesselHostileProgram, OutOfRangeStoredValuesPlayAsTheValueTheyAreBroughtTo)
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
        // The note's peak, as a share of the undamaged program's: 1 where the
        // value comes to the default or to one the peak does not follow.
        float least, most;
    } cases[] = {
        {"undamaged", 14, 0.0f, [](VstSample&, float) {}, 0.0f, 1.0f, 1.0f},
        // Saturation adds to the peak.
        {"fatness 1e30", 14, 1.0f, [](VstSample& z, float v) { z.fatness = v; }, 1e30f, 1.05f, 2.0f},
        {"fatness -1e30", 14, 0.0f, [](VstSample& z, float v) { z.fatness = v; }, -1e30f, 1.0f, 1.0f},
        {"fatness NaN", 14, 0.0f, [](VstSample& z, float v) { z.fatness = v; }, nan, 1.0f, 1.0f},
        // Full resonance: quieter, still sounding.
        {"resonance 1e30", 8, 1.0f, [](VstSample& z, float v) { z.resonance = v; }, 1e30f, 0.05f, 0.5f},
        {"resonance NaN", 8, 0.0f, [](VstSample& z, float v) { z.resonance = v; }, nan, 1.0f, 1.0f},
        // The filter closed: the sine far above it comes through faintly.
        {"cutoff -1e30", 7, 0.0f, [](VstSample& z, float v) { z.cutoff = v; }, -1e30f, 0.01f, 0.1f},
        {"cutoff 1e30", 7, 1.0f, [](VstSample& z, float v) { z.cutoff = v; }, 1e30f, 1.0f, 1.0f},
        // Full volume against the default half: twice as loud.
        {"volume 1e30", 0, 1.0f, [](VstSample& z, float v) { z.volume = v; }, 1e30f, 1.9f, 2.1f},
        {"volume NaN", 0, 0.5f, [](VstSample& z, float v) { z.volume = v; }, nan, 1.0f, 1.0f},
        {"output level 1e30", 2, 1.0f, [](VstSample& z, float v) { z.dcaAmount = v; }, 1e30f, 1.0f, 1.0f},
        // 36 dB: 63 times.
        {"boost 1e30", 227, 1.0f, [](VstSample& z, float v) { z.boost36 = v; }, 1e30f, 55.0f, 70.0f},
        {"fine tune 1e30", 17, 1.0f, [](VstSample& z, float v) { z.tuneFine = v; }, 1e30f, 1.0f, 1.0f},
        // Without the envelope's amount the filter opens less: quieter.
        {"filter amount -1e30", 9, 0.0f, [](VstSample& z, float v) { z.dcfAmount = v; }, -1e30f, 0.4f, 0.9f},
        {"LFO 1 rate 1e30", 24, 1.0f, [](VstSample& z, float v) { z.lfo1Frequency = v; }, 1e30f, 1.0f, 1.0f},
        {"routing amount 1e30", 32, 1.0f, [](VstSample& z, float v) { z.modValue[0] = v; }, 1e30f, 1.0f, 1.0f},
        {"routing high 1e30", 56, 1.0f, [](VstSample& z, float v) { z.modValueHigh[0] = v; }, 1e30f, 1.0f, 1.0f},
        {"amp envelope levels 1e30", 162, 1.0f,
         [](VstSample& z, float v) {
             for (int32_t i = 0; i < z.ampEnvelope->getCount(); ++i)
                 z.ampEnvelope->getPoint(i).level = v;
         },
         1e30f, 1.0f, 1.0f},
    };
    float undamaged = 0.0f;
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
        ASSERT_TRUE(plugintest::programPreloaded(host)) << "the sample never reached memory";
        const float peak = hostileprogram::peakOfNote(host, 8);
        ASSERT_TRUE(std::isfinite(peak));
        if (undamaged == 0.0f) {
            ASSERT_GT(peak, 0.1f) << "the undamaged program is silent";
            undamaged = peak;
        }
        EXPECT_GE(peak, undamaged * c.least * 0.99f) << peak << " against " << undamaged;
        EXPECT_LE(peak, undamaged * c.most * 1.01f) << peak << " against " << undamaged;
    }
}

namespace hostileprogram {

// The program content of a chunk made in-process, and the one zone record in it.
struct ProgramContent
{
    std::vector<uint8_t> bytes;
    size_t zoneAt = VstSamplerPatch::kHeaderSize;
    size_t zoneSize() const { return 8 + plugintest::bigEndian32(&bytes[zoneAt + 4]); }
};

ProgramContent oneZoneContent(const std::filesystem::path& wave,
                              const std::function<void(VstSamplerEdit&, VstSamplerPatch&, VstSample&)>& shape = {})
{
    ProgramContent content;
    content.bytes = plugintest::decodeChunk(plugintest::plainZoneChunk(wave, false, shape));
    EXPECT_GT(content.bytes.size(), content.zoneAt + 8);
    return content;
}

float floatAt(const std::vector<uint8_t>& bytes, size_t at)
{
    const uint32_t word = plugintest::bigEndian32(&bytes[at]);
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

} // namespace hostileprogram

// Send levels far outside their range, or no numbers, come back from the
// module inside 0 to 1, as a host's value would be.
TEST(TesselHostileProgram, ZoneSendLevelsAreKeptInTheirRange)
{
    testsupport::TempHome home;
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(4000));
    const float stored[4] = {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
    const float expected[4] = {1.0f, 0.0f, 0.0f, 0.25f};
    const std::vector<uint8_t> chunk =
        plugintest::plainZoneChunk(wave, false, [&](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) {
            for (int32_t i = 0; i < 4; ++i)
                zone.setSendLevel(i, stored[i]);
        });
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(44100.0f, hostileprogram::kHostBlock);
    ASSERT_TRUE(hostileprogram::setProgram(host, chunk).accepted);
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, 1, 0, &data);
    ASSERT_GT(size, 0);
    hostileprogram::ProgramContent back;
    back.bytes = plugintest::decodeChunk(
        std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size));
    ASSERT_GT(back.bytes.size(), back.zoneAt + 8);
    // The four levels stand before the released byte and the last two words of the record.
    const size_t levels = back.zoneAt + back.zoneSize() - 25;
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(hostileprogram::floatAt(back.bytes, levels + 4 * size_t(i)), expected[i]) << "send " << i;
}

// A program holds at most 2048 zones: a record with more is refused whole,
// never loaded with the surplus dropped.
TEST(TesselHostileProgram, ProgramWithMoreZonesThanAPatchHoldsIsRefused)
{
    testsupport::TempHome home;
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(4000));
    const hostileprogram::ProgramContent one = hostileprogram::oneZoneContent(wave);
    const size_t zone = one.zoneSize();
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(44100.0f, hostileprogram::kHostBlock);
    for (const int32_t zones : {VstSamplerPatch::kMaxZones, 2200}) {
        SCOPED_TRACE(zones);
        // "Opaq", then the header, the zone record `zones` times, and the rest.
        std::vector<uint8_t> chunk = {0x4F, 0x70, 0x61, 0x71};
        chunk.insert(chunk.end(), one.bytes.begin(), one.bytes.begin() + long(one.zoneAt));
        for (int32_t z = 0; z < zones; ++z)
            chunk.insert(chunk.end(), one.bytes.begin() + long(one.zoneAt), one.bytes.begin() + long(one.zoneAt + zone));
        chunk.insert(chunk.end(), one.bytes.begin() + long(one.zoneAt + zone), one.bytes.end());
        plugintest::putBigEndian32(chunk, 4 + 16, uint32_t(zones));
        const uint32_t recordSize = plugintest::bigEndian32(&one.bytes[4]) + uint32_t(zone) * uint32_t(zones - 1);
        plugintest::putBigEndian32(chunk, 4 + 4, recordSize);
        EXPECT_EQ(hostileprogram::setProgram(host, chunk).accepted, zones <= VstSamplerPatch::kMaxZones);
    }
}

// A small chunk that inflates to 1 GiB stops at what a chunk may carry:
// refused in bounded time, without taking the memory it asks for.
TEST(TesselHostileProgram, DecompressionBombIsRefusedInBoundedTimeAndMemory)
{
    testsupport::TempHome home;
    const std::vector<uint8_t> bomb = testsupport::zeroBomb(int64_t(1) << 30);
    ASSERT_LT(bomb.size(), size_t(2) << 20);
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(44100.0f, hostileprogram::kHostBlock);
    for (const int32_t index : {0, 1}) {
        SCOPED_TRACE(index);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        std::vector<uint8_t> copy = bomb;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(host.dispatch(vst::effSetChunk, index, intptr_t(copy.size()), copy.data()), 0);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // Peak resident size in KiB: the bound and one copy while it grows, not the gigabyte.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 3 * (kMaxChunkContent >> 10));
    }
}

namespace hostileprogram {

// A mono 32-bit float WAVE file: a quiet ramp with `value` every 7th frame.
std::string floatWave(int32_t frames, float value)
{
    std::string out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(char(v >> (8 * i)));
    };
    out += "RIFF";
    put(uint32_t(36 + frames * 4), 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(3, 2);
    put(1, 2);
    put(44100, 4);
    put(44100 * 4, 4);
    put(4, 2);
    put(32, 2);
    out += "data";
    put(uint32_t(frames * 4), 4);
    for (int32_t f = 0; f < frames; ++f) {
        const float sample = f % 7 == 3 ? value : float(f % 100) / 400.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &sample, 4);
        put(bits, 4);
    }
    return out;
}

} // namespace hostileprogram

// A float file holding no numbers or huge ones plays as bounded sound: the
// value reaching the voice is silence (NaN, infinities) or clipped, held and
// looped alike, so the host never receives a non-finite sample. The rest of
// the file plays as it is: beside the same ramp with nothing hostile in it,
// silence leaves the peak as it was and a clipped value raises it.
TEST(TesselHostileProgram, NonFiniteAndHugeFloatSamplesPlayBounded)
{
    testsupport::TempHome home;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float value;
        bool loop;
        bool clipped; // louder than the plain ramp, else as loud
    } cases[] = {
        {"plain ramp", 0.0f, false, false},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), false, false},
        {"NaN looped", std::numeric_limits<float>::quiet_NaN(), true, false},
        {"+infinity", inf, false, false},
        {"-infinity looped", -inf, true, false},
        {"1e30", 1e30f, false, true},
        {"-1e30 looped", -1e30f, true, true},
    };
    float plain = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wave = std::filesystem::path(home.path()) / "hostile-float.wav";
        plugintest::writeBytes(wave, hostileprogram::floatWave(20000, c.value));
        const std::vector<uint8_t> chunk =
            plugintest::plainZoneChunk(wave, false, [&](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) {
                if (c.loop) {
                    zone.loops[0].mode = 1;
                    zone.loops[0].start = 1000;
                    zone.loops[0].end = 3000;
                }
            });
        VstTestHost host;
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, hostileprogram::kHostBlock);
        ASSERT_TRUE(hostileprogram::setProgram(host, chunk).accepted);
        ASSERT_TRUE(plugintest::programPreloaded(host)) << "the sample never reached memory";
        // Long enough to stream past the preloaded start and round the loop.
        const float peak = hostileprogram::peakOfNote(host, 120);
        ASSERT_TRUE(std::isfinite(peak));
        EXPECT_LE(peak, 64.0f);
        if (plain == 0.0f) {
            ASSERT_GT(peak, 0.05f) << "the plain ramp is silent";
            plain = peak;
        }
        if (c.clipped)
            EXPECT_GT(peak, plain * 2.0f) << peak << " against " << plain;
        else
            EXPECT_NEAR(peak, plain, plain * 0.01f);
    }
}
