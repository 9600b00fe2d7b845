// The on-screen keyboard of the built Tessel.so in the test host: a person's
// clicks and drags (the real pointer through X, with a window manager and
// without) play the program's sine zone, heard in the rendered blocks, and a
// note the host sends lights its key in what X shows.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/gui/Window.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace keyboardplugintest {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// Where the macro layout puts the keyboard (its strip at 324, the frame at 8, 12, the keyboard 64 into it).
constexpr int32_t kKeyboardLeft = 72, kKeyboardTop = 336;
// At the editor's middle size from key 36: key 69 (A3) is 380..400 wide, its strip part 384.5..395.5;
// key 71 (B3) 400..420; key 60 (C3) 280..300.
constexpr int32_t kKey69 = 390, kKey71 = 410, kKey60 = 290;
// The black keys end 28 pixels down; 10 above that end plays the full velocity.
constexpr int32_t kBlackKeyHeight = 28;
constexpr uint32_t kAccent = 0xE8A23A;

class KeyboardPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto wave = std::filesystem::path(home.path()) / "a440.wav";
        writeBytes(wave, waveBytes(44100, 44100, [](int32_t f) {
                       return int16_t(std::lround(std::sin(2.0 * M_PI * 440.0 * f / kRate) * 16000.0));
                   }));
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
        chunk = plainZoneChunk(wave, false, [](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) {
            zone.rootKey = 69;
            zone.velocityAmount = 1.0f; // the level follows the velocity
        });
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()), 1);
        // The streaming thread reads the sample into memory shortly after.
        bool playable = false;
        for (int tries = 0; tries < 100 && !playable; ++tries) {
            host.sendMidi({{0, 0x90, 69, 127}});
            host.render(kBlock);
            fullLevel = peak(host.outputs()[0]);
            playable = fullLevel > 0.1f;
            host.sendMidi({{0, 0x80, 69, 0}});
            quiet();
            if (!playable)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(playable) << "the zone never played";
    }
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        host.closeEditor();
    }
    static float peak(const std::vector<float>& v)
    {
        float p = 0.0f;
        for (float s : v)
            p = std::max(p, std::fabs(s));
        return p;
    }
    void quiet()
    {
        for (int b = 0; b < 50 && peak(host.outputs()[0]) > 1e-7f; ++b)
            host.render(kBlock);
    }
    // The editor open in the host's window as X shows it; false without XTest.
    bool openEditor()
    {
        if (!x.ok())
            return false;
        EXPECT_EQ(host.openEditor(), 1);
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] {
                XWindowAttributes a{};
                return XGetWindowAttributes(x.display(), Window(host.editorWindow()), &a) && a.map_state == IsViewable;
            },
            settled))
            << "the host's window never showed";
        testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(300));
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        left = origin.first + kKeyboardLeft;
        top = origin.second + kKeyboardTop;
        return true;
    }
    // While the keyboard's loop holds the host's thread it asks the host for
    // idle time: there the host renders, and `step` moves the pointer or lets
    // go after so many blocks. Answers the blocks heard from the press on.
    std::vector<std::vector<float>> gesture(int32_t kx, int32_t ky, const std::function<bool(int32_t)>& step)
    {
        std::vector<std::vector<float>> blocks;
        bool done = false;
        host.onMasterIdle = [&] {
            if (done)
                return;
            host.render(kBlock);
            blocks.push_back(host.outputs()[0]);
            done = step(int32_t(blocks.size()));
        };
        x.moveTo(left + kx, top + ky);
        x.sync();
        testsupport::pumpUntil([] { return false; }, settled, std::chrono::milliseconds(50));
        x.buttonDown();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return done; }, settled, std::chrono::seconds(20)))
            << "the keyboard's loop never ran";
        // The loop has ended once the host's idle comes back.
        settled();
        host.onMasterIdle = nullptr;
        return blocks;
    }
    void letGo()
    {
        x.buttonUp();
        x.sync();
    }
    static std::vector<float> joined(const std::vector<std::vector<float>>& blocks, size_t from, size_t to)
    {
        std::vector<float> out;
        for (size_t b = from; b < std::min(to, blocks.size()); ++b)
            out.insert(out.end(), blocks[b].begin(), blocks[b].end());
        return out;
    }
    static double hertz(const std::vector<float>& signal)
    {
        const double period = testsupport::measurePeriod(signal);
        return period > 0.0 ? kRate / period : 0.0;
    }

    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    testsupport::TempHome home;
    testsupport::XTestInput x;
    VstTestHost host;
    std::vector<uint8_t> chunk;
    int32_t left = 0, top = 0;
    // The level of the host's note at velocity 127.
    float fullLevel = 0.0f;
};

// A click at the top of key 69 plays it at velocity 1, one 10 pixels above
// the black keys' end at 127: the same 440 Hz at two levels.
TEST_F(KeyboardPlugin, RealInputClickOnAKeyPlaysItAtTheVelocityOfItsHeight)
{
    if (!openEditor())
        GTEST_SKIP() << "no X display with the XTest extension";
    float levels[2] = {};
    const int32_t heights[2] = {0, kBlackKeyHeight - 10};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(heights[i]);
        const auto blocks = gesture(kKey69, heights[i], [this](int32_t n) {
            if (n == 12)
                letGo();
            return n == 12;
        });
        const std::vector<float> held = joined(blocks, 2, 12);
        EXPECT_NEAR(hertz(held), 440.0, 1.0);
        levels[i] = peak(held);
        host.render(kBlock);
        quiet();
        EXPECT_LE(peak(host.outputs()[0]), 1e-7f) << "the release ended the note";
    }
    EXPECT_NEAR(levels[1], fullLevel, 0.01f) << "the host's note at velocity 127 is as loud";
    EXPECT_GT(levels[0], 0.0f);
    EXPECT_LT(levels[0], levels[1] / 1000.0f) << "velocity 1 plays far softer";
}

// A drag from key 69 to key 71 ends the one note and starts the other.
TEST_F(KeyboardPlugin, RealInputDragAcrossTheKeysEndsOneNoteAndStartsTheNext)
{
    if (!openEditor())
        GTEST_SKIP() << "no X display with the XTest extension";
    size_t movedAt = 0;
    const auto blocks = gesture(kKey69, 40, [&](int32_t n) {
        if (n == 10) {
            x.moveTo(left + kKey71, top + 40);
            x.sync();
        }
        // Once the second note sounds, a while more.
        if (!movedAt && n > 10 && hertz(host.outputs()[0]) > 470.0)
            movedAt = size_t(n);
        if (movedAt && size_t(n) == movedAt + 10)
            letGo();
        return movedAt && size_t(n) == movedAt + 10;
    });
    ASSERT_GT(movedAt, 0u) << "the second key never sounded";
    EXPECT_NEAR(hertz(joined(blocks, 2, 10)), 440.0, 1.0);
    const std::vector<float> second = joined(blocks, movedAt, movedAt + 10);
    EXPECT_NEAR(hertz(second), 440.0 * std::pow(2.0, 2.0 / 12.0), 1.5) << "key 69 stopped when 71 began";
    EXPECT_NEAR(peak(second), fullLevel, 0.01f) << "one voice, not two";
    host.render(kBlock);
    quiet();
    EXPECT_LE(peak(host.outputs()[0]), 1e-7f) << "the release ended the second note";
}

// A note from the host lights its key at the editor's next idle, and its
// note-off puts the key back.
TEST_F(KeyboardPlugin, HostNoteLightsItsKeyAtTheNextIdle)
{
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_TRUE(openEditor());
    const auto keyColour = [this] {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        const int32_t at = (kKeyboardTop + 45) * w + kKeyboardLeft + kKey60;
        return at < int32_t(px.size()) ? px[size_t(at)] & 0xFFFFFF : 0u;
    };
    const uint32_t white = keyColour();
    EXPECT_NE(white, kAccent);
    host.sendMidi({{0, 0x90, 60, 100}});
    host.render(kBlock);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return keyColour() == kAccent; }, settled))
        << "key 60 never lit: " << std::hex << keyColour();
    host.sendMidi({{0, 0x80, 60, 0}});
    host.render(kBlock);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return keyColour() == white; }, settled))
        << "key 60 stayed lit: " << std::hex << keyColour();
}

} // namespace keyboardplugintest
