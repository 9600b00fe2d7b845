// The editor of the built Tessel.so in the test host as a person uses it (the
// real pointer through X, with a window manager and without): the keyboard's
// clicks and drags play the program's sine zone and the track ball bends it,
// heard in the rendered blocks; the macro page's area buttons switch its
// area; a note the host sends lights its key in what X shows.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/gui/Window.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace plugineditortest {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// Where the macro layout puts the keyboard (its strip at 324, the frame at 8, 12, the keyboard 64 into it).
constexpr int32_t kKeyboardLeft = 72, kKeyboardTop = 336;
// At the editor's middle size from key 36: key 69 (A3) is 380..400 wide, the white strip beside its black neighbours 384.5..395.5;
// key 71 (B3) 400..420; key 60 (C3) 280..300.
constexpr int32_t kKey69 = 390, kKey71 = 410, kKey60 = 290;
// The black keys end 28 pixels down; 10 above that end plays the full velocity.
constexpr int32_t kBlackKeyHeight = 28;
constexpr uint32_t kAccent = 0xE8A23A;
// The track ball's pad left of the keyboard, 56 pixels square.
constexpr int32_t kBallLeft = 8, kBallTop = 336, kBallSize = 56;
// The macro page's five area buttons, 88 wide from 16 every 92, lit by a bar 17 pixels down.
constexpr int32_t kAreaButtonLeft = 16, kAreaButtonStep = 92, kAreaButtonTop = 64;

class PluginEditor : public ::testing::Test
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
        chunk = plainZoneChunk(wave, false, [this](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) {
            zone.rootKey = 69;
            zone.velocityAmount = 1.0f; // the level follows the velocity
            // Pitch bend (source 4) to the pitch (target 5) over two semitones, a sixth of an octave.
            zone.setRouting(0, 4, 0.5f, 22, float((1.0 / 6.0 + 1.0) / 2.0), 5);
            ampSustain = zone.ampEnvelope->sustainIndex;
        });
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()), 1);
        // The restore returns once the played program's audio is in memory: its first note sounds.
        host.sendMidi({{0, 0x90, 69, 127}});
        host.render(kBlock);
        fullLevel = peak(host.outputs()[0]);
        host.sendMidi({{0, 0x80, 69, 0}});
        quiet();
        ASSERT_GT(fullLevel, 0.1f) << "the zone did not play after the restore";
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
        EXPECT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        editorLeft = origin.first;
        editorTop = origin.second;
        left = editorLeft + kKeyboardLeft;
        top = editorTop + kKeyboardTop;
        return true;
    }
    // While a view's mouse loop holds the host's thread it asks the host for
    // idle time: there the host renders a block, and `step` moves the pointer
    // and answers true when the button is to go up (at the latest after 600
    // blocks: a loop left holding the button would never give the thread
    // back). Answers the blocks heard from the press on.
    std::vector<std::vector<float>> gesture(int32_t kx, int32_t ky, const std::function<bool(int32_t)>& step)
    {
        return gestureAt(left + kx, top + ky, step);
    }
    std::vector<std::vector<float>> gestureAt(int32_t rootX, int32_t rootY, const std::function<bool(int32_t)>& step)
    {
        std::vector<std::vector<float>> blocks;
        bool done = false;
        host.onMasterIdle = [&] {
            if (done)
                return;
            host.render(kBlock);
            blocks.push_back(host.outputs()[0]);
            done = step(int32_t(blocks.size())) || blocks.size() >= 600;
            if (done)
                letGo();
        };
        x.waitPointerFree();
        x.moveTo(rootX, rootY);
        delivered();
        x.buttonDown();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return done; }, settled, std::chrono::seconds(20)))
            << "the keyboard's loop never ran";
        // A button left down would hold every later test's clicks.
        if (!done)
            letGo();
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
    uint32_t shownAt(int32_t ex, int32_t ey)
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        const int64_t at = int64_t(ey) * w + ex;
        return ex < w && ey < h && at < int64_t(px.size()) ? px[size_t(at)] & 0xFFFFFF : 0u;
    }
    // The macro page's Key Zones area button is lit.
    bool keyZonesLit() { return shownAt(kAreaButtonLeft + kAreaButtonStep + 44, kAreaButtonTop + 17) == kAccent; }
    static double hertz(const std::vector<float>& signal)
    {
        const double period = testsupport::measurePeriod(signal);
        return period > 0.0 ? kRate / period : 0.0;
    }

    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    void delivered() { editortest::delivered(x, settled); }
    // The program is made by a sampler in this process: without the plug-in's
    // start-up here, whose application window would outlive the test.
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    testsupport::XTestInput x;
    VstTestHost host;
    std::vector<uint8_t> chunk;
    int32_t left = 0, top = 0;
    int32_t editorLeft = 0, editorTop = 0;
    // The level of the host's note at velocity 127.
    float fullLevel = 0.0f;
    int32_t ampSustain = 0;
};

// A click at the top of key 69 plays it at velocity 1, one 10 pixels above
// the black keys' end at 127: the same 440 Hz at two levels.
TEST_F(PluginEditor, RealInputClickOnAKeyPlaysItAtTheVelocityOfItsHeight)
{
    if (!openEditor())
        GTEST_SKIP() << "no X display with the XTest extension";
    float levels[2] = {};
    const int32_t heights[2] = {0, kBlackKeyHeight - 10};
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(heights[i]);
        const auto blocks = gesture(kKey69, heights[i], [](int32_t n) { return n == 12; });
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
TEST_F(PluginEditor, RealInputDragAcrossTheKeysEndsOneNoteAndStartsTheNext)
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

// Ctrl held while clicking key 69 walks up the keys, a note each half
// second, until the button goes up: 69, 70, 71 heard, the walk over at the release.
TEST_F(PluginEditor, RealInputCtrlClickWalksUpTheKeysUntilTheRelease)
{
    if (!openEditor())
        GTEST_SKIP() << "no X display with the XTest extension";
    x.keyDown(XK_Control_L);
    x.sync();
    std::vector<double> pitches; // one per key the walk reached: two blocks in a row agreeing
    double previous = 0.0;
    gesture(kKey69, 40, [&](int32_t) {
        const double f = hertz(host.outputs()[0]);
        if (f > 400.0 && std::fabs(f - previous) < 1.0 && (pitches.empty() || std::fabs(f - pitches.back()) > 10.0))
            pitches.push_back(f);
        previous = f;
        return pitches.size() == 3;
    });
    x.keyUp(XK_Control_L);
    x.sync();
    ASSERT_EQ(pitches.size(), 3u) << "heard " << pitches.size() << " keys";
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_NEAR(pitches[size_t(k)], 440.0 * std::pow(2.0, k / 12.0), 3.0) << k;
    // Let go during the third note: it ends and no fourth comes.
    host.render(kBlock);
    quiet();
    for (int32_t b = 0; b < 100; ++b) {
        settled();
        host.render(kBlock);
        ASSERT_LE(peak(host.outputs()[0]), 1e-7f) << "the walk went on after the release";
    }
}

// A note from the host lights its key at the editor's next idle, and its
// note-off puts the key back.
TEST_F(PluginEditor, HostNoteLightsItsKeyAtTheNextIdle)
{
    if (!openEditor())
        GTEST_SKIP() << "no X display with the XTest extension";
    const auto keyColour = [this] { return shownAt(kKeyboardLeft + kKey60, kKeyboardTop + 45); };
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

// A 30-pixel drag to the right moves the ball a third of that and bends the
// tone up; let go, the ball springs back and so does the pitch.
TEST_F(PluginEditor, RealInputTrackBallDragBendsTheToneAndSpringsBack)
{
    if (!openEditor())
        GTEST_SKIP() << "no X display with the XTest extension";
    host.sendMidi({{0, 0x90, 69, 127}});
    size_t bentAt = 0;
    const int32_t cx = editorLeft + kBallLeft + kBallSize / 2, cy = editorTop + kBallTop + kBallSize / 2;
    const auto blocks = gestureAt(cx, cy, [&](int32_t n) {
        if (n == 6) {
            x.moveTo(cx + 30, cy);
            x.sync();
        }
        if (!bentAt && n > 6 && hertz(host.outputs()[0]) > 445.0)
            bentAt = size_t(n);
        return bentAt && size_t(n) == bentAt + 8;
    });
    ASSERT_GT(bentAt, 0u) << "the drag never bent the tone";
    EXPECT_NEAR(hertz(joined(blocks, 1, 6)), 440.0, 1.0) << "pressed at the centre: no bend";
    const double bent = hertz(joined(blocks, bentAt + 1, bentAt + 8));
    // The knob 10 pixels right of the pad's centre: x = 38 / 56, sent as 14 bits, two semitones at full bend.
    const double bend = double(int32_t(38.0 / 56.0 * 16384.0)) / 8192.0 - 1.0;
    EXPECT_NEAR(bent, 440.0 * std::pow(2.0, 2.0 * bend / 12.0), 1.0);
    // Sprung back: the pitch is the key's again while the note goes on.
    std::vector<float> after;
    for (int32_t b = 0; b < 8; ++b) {
        host.render(kBlock);
        if (b >= 2)
            after.insert(after.end(), host.outputs()[0].begin(), host.outputs()[0].end());
    }
    EXPECT_NEAR(hertz(after), 440.0, 1.0) << "bent to " << bent;
    host.sendMidi({{0, 0x80, 69, 0}});
    quiet();
}

// The macro page's area buttons: a click lights its own and puts out the one
// that was on; a click on the lit one leaves it on.
TEST_F(PluginEditor, RealInputAreaButtonsSwitchTheMacroPagesArea)
{
    if (!openEditor())
        GTEST_SKIP() << "no X display with the XTest extension";
    const auto lit = [this](int32_t button) {
        return shownAt(kAreaButtonLeft + button * kAreaButtonStep + 44, kAreaButtonTop + 17) == kAccent;
    };
    const auto click = [this](int32_t button) {
        x.waitPointerFree();
        x.moveTo(editorLeft + kAreaButtonLeft + button * kAreaButtonStep + 44, editorTop + kAreaButtonTop + 10);
        x.click();
        x.sync();
    };
    const auto litOnly = [&](int32_t button) {
        for (int32_t b = 0; b < 5; ++b)
            if (lit(b) != (b == button))
                return false;
        return true;
    };
    EXPECT_TRUE(testsupport::pumpUntil([&] { return litOnly(0); }, settled)) << "the global area is the first";
    click(1);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return litOnly(1); }, settled)) << "key zones never lit alone";
    click(1);
    delivered();
    EXPECT_TRUE(litOnly(1)) << "a click on the lit area put it out";
    click(4);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return litOnly(4); }, settled)) << "quick controls never lit alone";
}

// The macro page's knobs beside the key-zone map of its Key Zones area (at
// 8, 92): the amplifier release knob, the last of the eight, 24 pixels square
// at 584, 170; the knobs' band from 368, 94.
constexpr int32_t kReleaseKnobX = 596, kReleaseKnobY = 182;
constexpr int32_t kKnobBandLeft = 368, kKnobBandTop = 94, kKnobBandWidth = 256, kKnobBandHeight = 132;

// Clicks the macro page's Key Zones area button and waits until it is lit.
void showKeyZonesArea(testsupport::XTestInput& x, int32_t left, int32_t top, const std::function<bool()>& lit,
                      const std::function<void()>& settled)
{
    x.waitPointerFree();
    x.moveTo(left + kAreaButtonLeft + kAreaButtonStep + 44, top + kAreaButtonTop + 10);
    x.click();
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil(lit, settled)) << "the key zones area never showed";
}

// Blocks from the note-off of key 69, held for a tenth of a second or so,
// until its tail is 60 dB under the full level.
int32_t tailBlocks(VstTestHost& host, float fullLevel, double rate = kRate)
{
    host.sendMidi({{0, 0x90, 69, 127}});
    for (int b = 0; b < int(std::lround(0.116 * rate / kBlock)); ++b)
        host.render(kBlock);
    host.sendMidi({{0, 0x80, 69, 0}});
    int32_t blocks = 0;
    for (int32_t b = 0; b < 400; ++b) {
        host.render(kBlock);
        const std::vector<float>& out = host.outputs()[0];
        float p = 0.0f;
        for (float v : out)
            p = std::max(p, std::fabs(v));
        if (p > fullLevel * 1e-3f)
            blocks = b + 1;
    }
    return blocks;
}

// Drags a knob of the editor up (or with direction -1 down) by 80 pixels.
// The knob's tracking loop holds this thread from the press to the release:
// a hand of its own (its own X connection) moves once that loop runs (it
// asks the host for idle time) and lets go. A knob that takes no drag runs
// no loop: the hand lets go after the press was read then.
void dragKnobUp(testsupport::XTestInput& x, VstTestHost& host, int32_t left, int32_t top, int32_t kx, int32_t ky,
                const std::function<void()>& settled, int32_t direction = 1)
{
    x.waitPointerFree();
    x.moveTo(left + kx, top + ky);
    editortest::delivered(x, settled);
    std::atomic<bool> released{false}, looping{false}, pressRead{false};
    host.onMasterIdle = [&] { looping = true; };
    // A knob that takes the press begins an edit before its loop runs.
    const size_t begun = host.timesSeen(vst::audioMasterBeginEdit);
    std::thread hand([&] {
        testsupport::XTestInput other;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!looping && !pressRead && host.timesSeen(vst::audioMasterBeginEdit) == begun &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (int32_t step = 1; step <= 20; ++step) {
            other.moveTo(left + kx, top + ky - 4 * step * direction);
            other.sync();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        other.buttonUp();
        other.sync();
        released = true;
    });
    x.buttonDown();
    x.sync();
    int32_t passes = 0;
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return released.load(); },
        [&] {
            settled();
            // Out of the loop twice after the press went through X: no loop took it.
            pressRead = pressRead || (++passes > 2 && !looping);
        }));
    hand.join();
    host.onMasterIdle = nullptr;
    settled();
}

// Dragging the amplifier release knob up lengthens the note's tail after the
// note-off and down shortens it, by the same seconds at each rate a host
// runs, and the host sees each drag bracketed around the one parameter that
// changed (the duration of the point after the sustain point).
TEST_F(PluginEditor, RealInputDraggingTheReleaseKnobChangesTheTailAtEveryRateAndBracketsItsParameter)
{
    if (!openEditor())
        GTEST_SKIP() << "no X display with the XTest extension";
    showKeyZonesArea(x, editorLeft, editorTop, [this] { return keyZonesLit(); }, settled);
    const int32_t release = VstSampler::kFirstZoneParameter + 154 + ampSustain;
    struct Case
    {
        double rate;
        int32_t direction;
    };
    double firstChange = 0.0;
    for (const Case c : {Case{44100.0, 1}, Case{48000.0, -1}, Case{96000.0, 1}}) {
        SCOPED_TRACE(c.rate);
        host.changeSampleRate(float(c.rate));
        const auto tail = [&] { return tailBlocks(host, fullLevel, c.rate) * double(kBlock) / c.rate; };
        const double before = tail();
        host.editLog.clear();
        dragKnobUp(x, host, editorLeft, editorTop, kReleaseKnobX, kReleaseKnobY, settled, c.direction);
        const double after = tail();
        const double change = (after - before) * c.direction;
        EXPECT_GT(change, 0.1) << "the tail took " << before << " s before the drag and " << after << " after";
        if (firstChange == 0.0)
            firstChange = change;
        else
            EXPECT_NEAR(change, firstChange, 0.03) << "the same drag changed the tail by other seconds";
        ASSERT_GE(host.editLog.size(), 2u);
        EXPECT_EQ(host.editLog.front(), std::make_pair('b', release));
        EXPECT_EQ(host.editLog.back(), std::make_pair('e', release));
    }
}

// The knobs and the options menu beside the key-zone map, as X shows them;
// without an edited zone a drag on a knob sends nothing.
TEST_F(PluginEditor, RealInputMacroKnobsShowBesideTheAreasAndIgnoreDragsWithoutAZone)
{
    if (!openEditor())
        GTEST_SKIP() << "no X display with the XTest extension";
    // The band right of the area buttons, once it has settled.
    const auto band = [this] {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> px;
        for (int i = 0; i < 100; ++i) {
            settled();
            std::vector<uint32_t> now = host.captureEditor(w, h);
            if (!now.empty() && now == px)
                break;
            px = std::move(now);
        }
        platform::Bitmap out(kKnobBandWidth, kKnobBandHeight);
        for (int32_t y = 0; y < kKnobBandHeight && w == 800; ++y)
            for (int32_t bx = 0; bx < kKnobBandWidth; ++bx)
                out.at(bx, y) = px[size_t((kKnobBandTop + y) * w + kKnobBandLeft + bx)] | 0xFF000000u;
        return out;
    };
    showKeyZonesArea(x, editorLeft, editorTop, [this] { return keyZonesLit(); }, settled);
    fieldtest::matchReferencePicture(band(), "macro-knobs.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    // A program without zones, as a host restores it, leaves nothing to edit.
    VstSamplerEdit maker(quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    std::vector<uint8_t> empty = takeChunk(maker, false);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(empty.size()), empty.data()), 1);
    const platform::Bitmap before = band();
    fieldtest::matchReferencePicture(before, "macro-knobs-no-zone.png", 0x1C1F24, "tests/fixtures/tessel-skin");
    host.editLog.clear();
    host.automated.clear();
    dragKnobUp(x, host, editorLeft, editorTop, kReleaseKnobX, kReleaseKnobY, settled);
    EXPECT_TRUE(host.editLog.empty());
    EXPECT_TRUE(host.automated.empty());
    // The disabled knob did not turn.
    const platform::Bitmap after = band();
    for (int32_t y = kReleaseKnobY - 12 - kKnobBandTop; y < kReleaseKnobY + 12 - kKnobBandTop; ++y)
        for (int32_t bx = kReleaseKnobX - 12 - kKnobBandLeft; bx < kReleaseKnobX + 12 - kKnobBandLeft; ++bx)
            ASSERT_EQ(after.at(bx, y), before.at(bx, y)) << bx << "," << y;
}

} // namespace plugineditortest

