#pragma once
// A program whose folder "Strings" holds one zone per key switch, each zone a
// steady sine at a level of its own over every key, so a rendered note tells
// which key switch played; optionally with an alternate of those steps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sampler/engine/Alternate.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"

namespace alternatetest {

constexpr int32_t kKeySwitchSource = 122;
constexpr int32_t kPlayIfCondition1 = 5;

struct SwitchedZone
{
    const char* name;
    int32_t keySwitch;
    double level; // of full scale
};

// The chunk of program 0: the folder's zones, and the steps (name, key) of an
// enabled alternate in mode 0 when given. `extra` shapes the maker's program.
inline std::vector<uint8_t> switchedProgramChunk(const std::filesystem::path& folder,
                                                 const std::vector<SwitchedZone>& zones,
                                                 const std::vector<std::pair<std::string, int32_t>>& steps = {})
{
    VstSamplerEdit maker(plugintest::quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* program = maker.getProgramPatch(0);
    VstSamplerPatch* strings = program->addChild("Strings");
    EXPECT_NE(strings, nullptr);
    for (const SwitchedZone& z : zones) {
        const auto wave = folder / (std::string(z.name) + ".wav");
        plugintest::writeBytes(wave, plugintest::waveBytes(44100, 44100, [&z](int32_t f) {
                                   return int16_t(std::lround(std::sin(2.0 * M_PI * 441.0 * f / 44100.0) * z.level *
                                                              32767.0));
                               }));
        VstSample* zone = plugintest::newPlainZone(maker, strings, wave, 0, 127, 60);
        std::snprintf(zone->name, sizeof(zone->name), "%s", z.name);
        zone->triggerController[0] = kKeySwitchSource;
        zone->triggerCondition[0] = kPlayIfCondition1;
        zone->triggerLow[0] = zone->triggerHigh[0] = float(z.keySwitch) / 127.0f;
        EXPECT_TRUE(strings->addSample(zone));
    }
    if (!steps.empty())
        program->editAlternate([&](Alternate& a) {
            for (const auto& [name, key] : steps)
                a.appendStep(name.c_str(), int16_t(key));
            a.enabled = true;
            a.setMode(0);
        });
    return plugintest::takeChunk(maker, false);
}

} // namespace alternatetest
