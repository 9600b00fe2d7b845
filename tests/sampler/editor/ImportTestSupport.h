#pragma once
// Audio files told apart by ear: each a sine of its own period, so a render
// through the test host shows which file a note played.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sampler/engine/Voicer.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/plugin/PluginTestSupport.h"

namespace editortest {

// A mono 16-bit sine file of `frames` frames and `period` frames per cycle.
inline std::string writePeriodWave(const std::filesystem::path& path, int32_t period, int32_t frames = 20000)
{
    plugintest::writeBytes(path, plugintest::waveBytes(frames, 44100, [period](int32_t f) {
                               return int16_t(std::lround(std::sin(2.0 * M_PI * f / period) * 16000.0));
                           }));
    return path.string();
}

// The period in frames of what key 60 of MIDI channel 1 plays at the
// velocity (retried for 20 seconds while the audio comes in), 0 when it stays silent.
inline double playedPeriod(VstTestHost& host, VstSampler& sampler, int32_t velocity)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        host.sendMidi({{0, 0x90, 60, uint8_t(velocity)}});
        std::vector<float> played;
        for (int b = 0; b < 8; ++b) {
            host.render(512);
            played.insert(played.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        host.sendMidi({{0, 0x80, 60, 0}});
        for (int b = 0; b < 100 && sampler.getVoicer()->getActiveCount() > 0; ++b)
            host.render(512);
        // Rising zero crossings after the onset.
        std::vector<size_t> rising;
        float peak = 0.0f;
        for (size_t f = 1024; f < played.size(); ++f) {
            peak = std::max(peak, std::fabs(played[f]));
            if (played[f - 1] < 0.0f && played[f] >= 0.0f)
                rising.push_back(f);
        }
        // The median distance: a block the disk jobs delivered late (a loaded
        // machine) leaves a gap, which is not the layer's pitch.
        if (peak > 0.05f && rising.size() > 4) {
            std::vector<size_t> gaps;
            for (size_t i = 1; i < rising.size(); ++i)
                gaps.push_back(rising[i] - rising[i - 1]);
            std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
            return double(gaps[gaps.size() / 2]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0.0;
}

} // namespace editortest
