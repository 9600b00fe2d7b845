// A person turns a Distortion's Out and Tone knobs in the Program FX panel of
// the built Tessel.so (real pointer, with a window manager and without); the
// host saves its state and a fresh instance restores it: the distortion
// there has the settings the knobs made and plays the note as before.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/effects/VsEffectSlots.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace effectknobsrealinput {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr float kRate = 44100.0f;
// The Sound page's button, its Effects area button, the Program FX button,
// and the knobs of the shown effect's fourth and fifth parameters.
constexpr int32_t kSoundButtonX = 244, kSoundButtonY = 12;
constexpr int32_t kEffectsButtonX = 356, kEffectsButtonY = 72;
constexpr int32_t kProgramFxButtonX = 160, kProgramFxButtonY = 98;
constexpr int32_t kKnobX = 495, kOutKnobY = 245, kToneKnobY = 273;

VsEffect* distortionOf(const VstTestHost& host)
{
    auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
    VstSamplerPatch* program = sampler->getProgramPatch(0);
    VsEffectSlots* row = program ? program->getInsertEffects(false) : nullptr;
    return row ? row->getEffect(0) : nullptr;
}

class EffectKnobsRealInput : public ::testing::Test, protected editortest::TesselInHost
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(kRate, kBlock);
    }
    void TearDown() override
    {
        if (host.editorWindow())
            host.closeEditor();
    }
    void clickAt(int32_t ex, int32_t ey)
    {
        const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(left + ex, top + ey);
        editortest::delivered(x, settled);
        x.click();
        x.sync();
        editortest::delivered(x, settled);
    }
    // Drags a knob up by 60 pixels. The knob tracks the pointer in a loop of
    // its own, which holds this thread from the press to the release: a hand
    // on its own X connection moves, and lets go once the knob has followed
    // (`moved` answers true; 20 seconds at most, a bound for a failure only).
    void dragKnobUp(int32_t kx, int32_t ky, const std::function<bool()>& moved)
    {
        const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(left + kx, top + ky);
        editortest::delivered(x, settled);
        x.buttonDown();
        x.sync();
        std::atomic<bool> released{false};
        std::thread hand([&, left = left, top = top] {
            testsupport::XTestInput other;
            for (int32_t step = 1; step <= 15; ++step) {
                other.moveTo(left + kx, top + ky - 4 * step);
                other.sync();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!moved() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            other.buttonUp();
            other.sync();
            released = true;
        });
        EXPECT_TRUE(testsupport::pumpUntil([&] { return released.load(); }, settled));
        hand.join();
        settled();
    }
    // Key 60 for twelve blocks; its peak past the tone filter's settling.
    float notePeak(VstTestHost& on)
    {
        float peak = 0.0f;
        on.sendMidi({{0, 0x90, 60, 100}});
        for (int32_t b = 0; b < 12; ++b) {
            on.render(kBlock);
            if (b >= 2)
                for (float v : on.outputs()[0])
                    peak = std::max(peak, std::fabs(v));
        }
        on.sendMidi({{0, 0x80, 60, 0}});
        for (int32_t b = 0; b < 40; ++b)
            on.render(kBlock);
        return peak;
    }
};

TEST_F(EffectKnobsRealInput, RealInputOutAndToneTurnedByTheirKnobsComeBackFromTheHostsState)
{
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    writeBytes(wave, sineWave(20000));
    const std::vector<uint8_t> chunk =
        plainZoneChunk(wave, true, [&](VstSamplerEdit&, VstSamplerPatch& program, VstSample& zone) {
            zone.output = -1; // "Prog. FX": the Insert FX slots hold nothing
            VsEffect* distortion = VsEffectRegistry::createEffectByName("Distortion");
            ASSERT_NE(distortion, nullptr);
            distortion->setParameter(0, 1.0f); // wet only: without an Out level it is silent
            program.getSendEffects(true);
            program.getInsertEffects(true)->setEffect(0, distortion);
            program.getInsertEffects(true)->setActive(0, true);
        });
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    VsEffect* distortion = distortionOf(host);
    ASSERT_NE(distortion, nullptr);
    ASSERT_EQ(distortion->getParameter(3), 0.0f);
    ASSERT_EQ(distortion->getParameter(4), 0.0f);

    ASSERT_EQ(host.openEditor(), 1);
    ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled));
    clickAt(kSoundButtonX, kSoundButtonY);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled));
    clickAt(kEffectsButtonX, kEffectsButtonY);
    clickAt(kProgramFxButtonX, kProgramFxButtonY);
    // The hand reads the values as the audio thread does: they are atomic.
    dragKnobUp(kKnobX, kOutKnobY, [&] { return distortion->getParameter(3) > 0.2f; });
    dragKnobUp(kKnobX, kToneKnobY, [&] { return distortion->getParameter(4) > 0.2f; });
    const float out = distortion->getParameter(3), tone = distortion->getParameter(4);
    EXPECT_GT(out, 0.2f) << "the drag missed the Out knob";
    EXPECT_GT(tone, 0.2f) << "the drag missed the Tone knob";
    host.closeEditor();

    // The zone's sample comes into memory on the streaming thread.
    float before = 0.0f;
    ASSERT_TRUE(pollUntil([&] { return (before = notePeak(host)) > 0.01f; })) << "the distortion is silent";
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    VstTestHost fresh;
    ASSERT_TRUE(fresh.load()) << fresh.error();
    fresh.start(kRate, kBlock);
    ASSERT_EQ(fresh.dispatch(vst::effSetChunk, 0, intptr_t(saved.size()), const_cast<uint8_t*>(saved.data())), 1);
    VsEffect* restored = distortionOf(fresh);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->getName(), "Distortion");
    EXPECT_TRUE(restored->isActive());
    for (int32_t i = 0; i < distortion->getNumParameters(); ++i)
        EXPECT_EQ(restored->getParameter(i), distortion->getParameter(i)) << "parameter " << i + 1;
    ASSERT_FALSE(HasFailure());
    float after = 0.0f;
    ASSERT_TRUE(pollUntil([&] { return (after = notePeak(fresh)) > 0.01f; })) << "the restored distortion is silent";
    EXPECT_NEAR(after, before, 0.01f * before);
}

} // namespace effectknobsrealinput
