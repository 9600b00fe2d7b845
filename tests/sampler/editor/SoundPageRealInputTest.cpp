// The sound page of the built Tessel.so in the test host over a program of a
// 3-second decaying sample: the page as it shows, a person's choice in its
// play-mode menu and the steps painted on its step editor heard in what the
// sampler renders.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "framework/gui/window/UKeyCode.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/editor/NotePeaks.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace soundpagerealinput {

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// The page at 52 in the full layout; its play-mode menu at (148, 396), 120 x 18.
constexpr int32_t kPageTop = 52;
constexpr int32_t kPlayModeX = 148 + 60, kPlayModeY = 396 + 9;
// Its "Steps" switch at (696, 36), 88 x 20; the step editor under it at (16, 64), 768 x 248: 16 steps of 48.
constexpr int32_t kStepsSwitchX = 696 + 44, kStepsSwitchY = 36 + 10;
constexpr int32_t kStepLeft = 16, kStepTop = 64, kStepHeight = 248;
// The amplifier envelope's release point, at the end of the sustain gap on the bottom line.
constexpr int32_t kReleaseX = 459, kReleaseY = 340 - kPageTop;

class SoundPageInTessel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto wave = std::filesystem::path(home.path()) / "decay.wav";
        plugintest::writeBytes(wave, plugintest::waveBytes(3 * 44100, 44100, [](int32_t f) {
                                   const double t = f / kRate;
                                   return int16_t(std::lround(std::sin(2.0 * M_PI * 220.0 * t) * std::exp(-t * 1.5) *
                                                              20000.0));
                               }));
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false, shape);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        bool playable = false;
        for (int tries = 0; tries < 100 && !playable; ++tries) {
            const std::vector<float> peaks = note(2, 2);
            playable = peaks[0] > 0.1f;
            if (!playable)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(playable) << "the zone never played";
    }
    void TearDown() override
    {
        host.closeEditor();
        host.unload();
    }
    // Block peaks of a note released after `held` blocks; the voices are let go quiet after.
    std::vector<float> note(int32_t held, int32_t blocks)
    {
        const std::vector<float> peaks = editortest::notePeaks(host, held, blocks, kBlock);
        for (int b = 0; b < 400 && editortest::blockPeak(host.outputs()[0]) > 1e-7f; ++b)
            host.render(kBlock);
        return peaks;
    }
    // F9: the sound page, in the full layout.
    void showSoundPage()
    {
        host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
        host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
    }

    // Presses the button and runs `step` from the editor's loop (the host's
    // idle) or, once that is done, from the pump, until it says it let go.
    void pressAndRun(testsupport::XTestInput& x, const std::function<bool()>& step)
    {
        bool released = false;
        const auto run = [&] { released = released || step(); };
        host.onMasterIdle = run;
        x.buttonDown();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return released; },
            [&] {
                settled();
                run();
            },
            std::chrono::seconds(10)))
            << "the press was never let go";
        host.onMasterIdle = nullptr;
    }

    // What the program's zone holds beyond the plain zone.
    std::function<void(VstSamplerEdit&, VstSamplerPatch&, VstSample&)> shape;
    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    VstTestHost host;
};

TEST_F(SoundPageInTessel, ShowsTheZonesEnvelopesAndSettings)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    ASSERT_EQ(host.openEditor(), 1);
    showSoundPage();
    const platform::Bitmap shown = editortest::shownInHost(host, [this] { host.idleEditor(); });
    EXPECT_EQ(shown.height(), 580);
    fieldtest::matchReferencePicture(shown, "sound-page.png", 0x1C1F24, "tests/fixtures/tessel-skin");
}

// "Drum Mode" chosen with the pointer and keys: a released note plays on to
// the sample's end; "Normal" again stops it at the release.
TEST_F(SoundPageInTessel, RealInputDrumModeLetsAReleasedNotePlayOn)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    const std::vector<float> before = note(4, 40);
    ASSERT_LT(before[39], 1e-4f) << "a plain note went on after its release";
    ASSERT_EQ(host.openEditor(), 1);
    showSoundPage();
    ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
    testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(300));
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    // The menu runs its own loop, which calls the host's idle: the keys go
    // from there. It opens with nothing selected; the first Down takes "Normal".
    const auto choose = [&, left = left, top = top](int32_t downs) {
        int32_t calls = 0;
        bool sent = false;
        host.onMasterIdle = [&] {
            if (sent || ++calls < 20)
                return;
            for (int32_t i = 0; i < downs; ++i)
                x.tapKey(XK_Down);
            x.tapKey(XK_Return);
            x.sync();
            sent = true;
        };
        x.moveTo(left + kPlayModeX, top + kPageTop + kPlayModeY);
        x.click();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return sent; }, settled, std::chrono::seconds(10)))
            << "the play-mode menu never opened";
        host.onMasterIdle = nullptr;
        testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(300));
    };
    choose(3);
    bool playsOn = false;
    for (int tries = 0; tries < 20 && !playsOn; ++tries) {
        settled();
        playsOn = note(4, 40)[39] > 0.05f;
    }
    EXPECT_TRUE(playsOn) << "after \"Drum Mode\" the released note stopped";
    choose(1);
    bool stops = false;
    for (int tries = 0; tries < 20 && !stops; ++tries) {
        settled();
        stops = note(4, 40)[39] < 1e-4f;
    }
    EXPECT_TRUE(stops) << "after \"Normal\" the released note went on";
}

// The envelope's zoom bar, cut from what the host shows: the skin's
// "scrollbar" track, thumb and thumb ends at the page's first zoom.
TEST_F(SoundPageInTessel, ShowsTheZoomBarInTheScrollbarBitmaps)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    ASSERT_EQ(host.openEditor(), 1);
    showSoundPage();
    const platform::Bitmap shown = editortest::shownInHost(host, [this] { host.idleEditor(); });
    // The bar at (16, 352) in the window, 768 x 12.
    constexpr int32_t kBarLeft = 16, kBarTop = kPageTop + 64 + 236, kBarWidth = 768, kBarHeight = 12;
    ASSERT_GE(shown.width(), kBarLeft + kBarWidth);
    ASSERT_GE(shown.height(), kBarTop + kBarHeight);
    platform::Bitmap bar(kBarWidth, kBarHeight);
    for (int32_t y = 0; y < kBarHeight; ++y)
        for (int32_t x = 0; x < kBarWidth; ++x)
            bar.at(x, y) = shown.at(kBarLeft + x, kBarTop + y);
    fieldtest::matchReferencePicture(bar, "sound-zoom-bar.png", 0x14171B, "tests/fixtures/tessel-skin");
}

// Blocks after the note-off until the output stays 60 dB under the held level.
int32_t blocksToMinus60(const std::vector<float>& peaks, int32_t held)
{
    const float floor = peaks[held - 1] * 0.001f;
    int32_t last = held;
    for (int32_t b = held; b < int32_t(peaks.size()); ++b)
        if (peaks[b] > floor)
            last = b + 1;
    return last - held;
}

// The release point dragged right with the pointer: the tail after the
// note-off grows, and the host sees one parameter's begin, changes and end.
TEST_F(SoundPageInTessel, RealInputDraggingTheReleasePointRightLengthensTheTail)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    const int32_t before = blocksToMinus60(note(8, 200), 8);
    ASSERT_EQ(host.openEditor(), 1);
    showSoundPage();
    ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
    testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(300));
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    host.editLog.clear();
    x.moveTo(left + kReleaseX, top + kPageTop + kReleaseY);
    x.sync();
    testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(60));
    // The drag's moves go from the editor's loop (the host's idle) or the pump.
    int32_t calls = 0, moved = 0;
    pressAndRun(x, [&, left = left, top = top] {
        if (++calls % 3)
            return false;
        const bool last = moved == 10;
        if (last) {
            x.buttonUp();
        } else {
            ++moved;
            x.moveTo(left + kReleaseX + 10 * moved, top + kPageTop + kReleaseY);
        }
        x.sync();
        return last;
    });
    testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(200));
    int32_t after = before;
    for (int tries = 0; tries < 20 && after <= before + 10; ++tries) {
        settled();
        after = blocksToMinus60(note(8, 200), 8);
    }
    EXPECT_GT(after, before + 10) << "the tail took " << after << " blocks, before the drag " << before;
    ASSERT_GE(host.editLog.size(), 3u);
    EXPECT_EQ(host.editLog.front().first, 'b');
    EXPECT_EQ(host.editLog.back().first, 'e');
    for (const auto& [kind, index] : host.editLog)
        EXPECT_EQ(index, host.editLog.front().second) << "the drag also touched parameter " << index;
}

// The zone's step envelope drives its volume.
class StepsToVolumeInTessel : public SoundPageInTessel
{
protected:
    void SetUp() override
    {
        shape = [](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) {
            // Source 34 the step envelope, at the full depth of constant 22, to target 3 the volume.
            zone.setRouting(0, 34, 0.0f, 22, 1.0f, 3);
        };
        SoundPageInTessel::SetUp();
    }
    // The level of a held note a little after its start.
    float heldLevel() { return note(12, 12)[10]; }
};

// Shift and a press on the page's step editor paint every step alike: the
// rendered level goes with the painted value, below the first level for
// steps painted lower and above it for steps painted higher.
TEST_F(StepsToVolumeInTessel, RealInputPaintedStepsSetTheRenderedLevel)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_EQ(host.openEditor(), 1);
    showSoundPage();
    ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
    testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(300));
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.moveTo(left + kStepsSwitchX, top + kPageTop + kStepsSwitchY);
    x.click();
    x.sync();
    testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(300));
    const auto paintAll = [&, left = left, top = top](double value) {
        const int32_t y = kStepTop + int32_t(std::lround((1.0 - value) * kStepHeight));
        x.moveTo(left + kStepLeft + 5 * 48 + 24, top + kPageTop + y);
        x.keyDown(XK_Shift_L);
        x.sync();
        testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(60));
        int32_t calls = 0;
        pressAndRun(x, [&] {
            if (++calls < 10)
                return false;
            x.buttonUp();
            x.sync();
            return true;
        });
        x.keyUp(XK_Shift_L);
        x.sync();
        testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(200));
    };
    // The level once the painted steps have reached the voices.
    const auto levelAfter = [&](const std::function<bool(float)>& reached) {
        float level = 0.0f;
        for (int tries = 0; tries < 20; ++tries) {
            settled();
            level = heldLevel();
            if (reached(level))
                break;
        }
        return level;
    };
    const float start = heldLevel();
    ASSERT_GT(start, 0.01f);
    paintAll(0.25);
    const float low = levelAfter([&](float l) { return l < start * 0.9f; });
    EXPECT_LT(low, start * 0.9f) << "steps painted down left the level at " << low << " of " << start;
    paintAll(0.75);
    const float high = levelAfter([&](float l) { return l > start * 1.1f; });
    EXPECT_GT(high, start * 1.1f) << "steps painted up left the level at " << high << " of " << start;
}

} // namespace soundpagerealinput
