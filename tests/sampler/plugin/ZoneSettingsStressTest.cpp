// Controllers mapped to zone parameters, host automation and a zone record
// copied into the playing zone, all on the idle side, while the audio thread
// starts and stops notes of that zone. Run under ThreadSanitizer too: a
// setting written plainly while a starting note reads it shows up there.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/GuiLock.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace {

// Zone parameters and the controllers that drive them.
struct Mapped
{
    int32_t parameter;
    int32_t controller;
};
// Filter type, glide, cutoff, fine tune, volume.
constexpr Mapped kMapped[] = {{11, 20}, {18, 21}, {7, 22}, {17, 23}, {0, 24}};
// What the host automates meanwhile: pan, spread, resonance, filter dB, vendor, LFO 1 wave, coarse tune.
constexpr int32_t kAutomated[] = {1, 4, 8, 12, 211, 27, 16};

} // namespace

TEST(ZoneSettingsStress, ControllersAndCopiedRecordsChangeAZoneWhileItsNotesStart)
{
    testsupport::TempHome home;
    const std::filesystem::path file = std::filesystem::path(home.path()) / "tone.wav";
    plugintest::writeWave(file, 44100);
    VstSamplerEdit sampler(plugintest::quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    const VstPath path(file.string().c_str());
    VstSample* zone = program->getPool()->newSample(program);
    ASSERT_NE(zone, nullptr);
    zone->setPath(&path);
    zone->setKeyRange(0, 127);
    ASSERT_TRUE(program->addSample(zone));
    // The record pasted into the playing zone: another filter, glide and tuning.
    VstSample* source = program->getPool()->newSample(nullptr);
    ASSERT_NE(source, nullptr);
    source->setParameter(11, 1.0f);
    source->setParameter(18, 0.4f);
    source->setParameter(7, 0.3f);
    source->setParameter(17, 0.8f);
    source->setParameter(0, 0.25f);
    source->setParameter(211, 0.5f);
    sampler.programChanged(program, true);
    sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
    sampler.setReceiveMidiControllers(true);
    MidiControllerMap& map = MidiControllerMap::instance();
    map.clear();
    for (const Mapped& m : kMapped)
        map.set(m.controller, m.parameter);

    std::atomic<bool> done{false};
    std::atomic<uint32_t> passes{0};
    std::thread audio = plugintest::renderUntil(sampler, done, [&passes](uint32_t n, char* bytes) {
        passes.store(n, std::memory_order_relaxed);
        const uint32_t key = 36 + (n / 3) % 48;
        switch (n % 3) {
        case 0: // a note on, often with the part's previous key sounding (glide)
            bytes[0] = char(0x90);
            bytes[1] = char(key);
            bytes[2] = 100;
            break;
        case 1: // a mapped controller; portamento first, so note starts glide
            bytes[0] = char(0xB0);
            bytes[1] = char(n < 3 ? 65 : kMapped[(n / 3) % 5].controller);
            bytes[2] = char(n < 3 ? 127 : (n * 37) % 128);
            break;
        default:
            bytes[0] = char(0x80);
            bytes[1] = char(key - 1);
            bytes[2] = 0;
            break;
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    int32_t round = 0;
    for (; std::chrono::steady_clock::now() < deadline || passes.load() < 3000; ++round) {
        sampler.dispatcher(vst::effIdle, 0, 0, nullptr, 0);
        const int32_t j = kAutomated[round % 7];
        sampler.setParameter(VstSampler::kFirstZoneParameter + j, float(round % 11) / 10.0f);
        if (round % 4 == 0) {
            // As the editor pastes: on the GUI thread, holding it.
            platform::GuiHold gui;
            zone->copySettingsFrom(source, true);
        }
        if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(20))
            break;
    }
    done = true;
    audio.join();
    sampler.dispatcher(vst::effIdle, 0, 0, nullptr, 0);
    EXPECT_GE(passes.load(), 3000u);

    // A copy into the zone brings the record's settings.
    zone->copySettingsFrom(source, true);
    EXPECT_EQ(zone->getParameter(11), 1.0f);
    EXPECT_FLOAT_EQ(zone->getParameter(18), 0.4f);
    EXPECT_FLOAT_EQ(zone->getParameter(7), 0.3f);
    EXPECT_FLOAT_EQ(zone->getParameter(0), 0.25f);
    map.clear();
    source->removeReference();
    sampler.dispatcher(vst::effMainsChanged, 0, 0, nullptr, 0);
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}
