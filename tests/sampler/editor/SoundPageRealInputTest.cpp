// The sound page of the built Tessel.so in the test host over a program of a
// 3-second decaying sample: the page as it shows, a person's choice in its
// play-mode menu and the steps painted on its step editor heard in what the
// sampler renders.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "framework/gui/window/UKeyCode.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/MultiPointEnvelope.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/ChildProcess.h"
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
        // The restore returns once the played program's audio is in memory: its first note sounds.
        ASSERT_GT(note(2, 2)[0], 0.1f) << "the zone did not play after the restore";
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

    // The editor opened on the sound page, shown in the full layout; false when X never showed it.
    bool openSoundPage(testsupport::XTestInput& x)
    {
        if (host.openEditor() != 1)
            return false;
        showSoundPage();
        return testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled);
    }
    void delivered(testsupport::XTestInput& x) { editortest::delivered(x, settled); }

    // Presses the button and runs `step` from the editor's loop (the host's
    // idle) or, for a view that takes the drag from its messages instead,
    // from the pump, until it says it let go. Steps from the pump start once
    // the editor has read the press (a pass over its queue after X had it):
    // moves made before would make another gesture of it.
    void pressAndRun(testsupport::XTestInput& x, const std::function<bool()>& step)
    {
        bool released = false;
        int32_t passes = 0;
        host.onMasterIdle = [&] { released = released || step(); };
        x.buttonDown();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return released; },
            [&] {
                settled();
                if (++passes > 0)
                    released = released || step();
            }))
            << "the press was never let go";
        host.onMasterIdle = nullptr;
        if (!released) {
            x.buttonUp();
            x.sync();
        }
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
    // The two points on the bottom line (time 0 and the release's start)
    // stand on the seconds ruler, and the points at time 0 (levels 0 dB and
    // -oo) on the dB scale: no piece of a figure shows around their handles,
    // only the handle (its fill and frame) on the view's black. The areas:
    // under the bottom-line handles, and the time-0 handles' left halves
    // (with a pixel around, within the view at 116 to 347).
    struct Area
    {
        int32_t left, top, right, bottom;
    };
    for (const Area& a : {Area{36 - 9, 344, 36 + 9, 347}, Area{kReleaseX - 9, 344, kReleaseX + 9, 347},
                          Area{27, 117, 33, 132}, Area{27, 332, 33, 347}})
        for (int32_t y = a.top; y <= a.bottom; ++y)
            for (int32_t x = a.left; x <= a.right; ++x) {
                const uint32_t p = shown.at(x, y) & 0xFFFFFF;
                EXPECT_TRUE(p == 0x000000 || p == 0xFFFFFF || p == 0x4FB3D9)
                    << "a label's pixel beside a handle: (" << x << ", " << y << ") is " << std::hex << p;
            }
    // The scale keeps its ends: "0" and "-oo" stand in the margin just below
    // and above those handles.
    const auto inked = [&](int32_t top, int32_t bottom) {
        int32_t n = 0;
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = 16; x < 34; ++x) {
                const uint32_t p = shown.at(x, y) & 0xFFFFFF;
                n += ((p >> 8) & 0xFF) > 0x50;
            }
        return n;
    };
    EXPECT_GE(inked(133, 142), 6) << "no \"0\" below the handle at the scale's top";
    EXPECT_GE(inked(322, 331), 6) << "no \"-oo\" above the handle at the scale's bottom";
}

// Pixels of the sound page in the skin's second accent, and in the plain
// blue and green an envelope has without the skin's colours.
std::pair<int32_t, int32_t> envelopeColours(const platform::Bitmap& shown)
{
    int32_t accent = 0, plain = 0;
    for (int32_t y = 116; y < 464 && y < shown.height(); ++y)
        for (int32_t x = 16; x < 784 && x < shown.width(); ++x) {
            const uint32_t c = shown.at(x, y) & 0xFFFFFF;
            accent += c == 0x4FB3D9;
            plain += c == 0x0000FF || c == 0x00FF00;
        }
    return {accent, plain};
}

// The envelopes take the skin's colours in every editor the module makes:
// opened again, and in a new instance after the host ended the last one.
TEST_F(SoundPageInTessel, ReopenedAndInANewInstanceTheEnvelopesTakeTheSkinsColours)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    const auto skinColoured = [this] {
        showSoundPage();
        const auto [accent, plain] = envelopeColours(editortest::shownInHost(host, [this] { host.idleEditor(); }));
        EXPECT_GT(accent, 200);
        EXPECT_EQ(plain, 0);
    };
    ASSERT_EQ(host.openEditor(), 1);
    skinColoured();
    host.closeEditor();
    ASSERT_EQ(host.openEditor(), 1);
    {
        SCOPED_TRACE("reopened");
        skinColoured();
    }
    host.closeEditor();
    host.unload();
    SetUp();
    ASSERT_EQ(host.openEditor(), 1);
    {
        SCOPED_TRACE("the second instance");
        skinColoured();
    }
}

// The second start of a host reads the skin from the compiled copy the
// first one left: its colours are the skin's all the same.
TEST(SoundPageColours, FromTheCompiledSkinTheEnvelopesTakeTheSkinsColours)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each start is a process of its own, both in the parent's folder.
    testsupport::TempHome home;
    setenv("TESSEL_TEST_SHARED_HOME", home.path().c_str(), 0);
    const auto start = [](bool check) {
        setenv("QUILLMARK_HOME", getenv("TESSEL_TEST_SHARED_HOME"), 1);
        VstTestHost host;
        host.canDos.push_back("sizeWindow");
        CHILD_CHECK(host.load());
        host.start(44100.0f, 512);
        const auto wave = std::filesystem::path(getenv("TESSEL_TEST_SHARED_HOME")) / "tone.wav";
        plugintest::writeBytes(wave, plugintest::waveBytes(4410, 44100, [](int32_t f) { return int16_t(f % 100 * 100); }));
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
        host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data()));
        CHILD_CHECK(host.openEditor() == 1);
        host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
        host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
        const auto [accent, plain] = envelopeColours(editortest::shownInHost(host, [&] { host.idleEditor(); }));
        if (check) {
            CHILD_CHECK(plain == 0);
            CHILD_CHECK(accent > 200);
        }
        host.closeEditor();
        host.unload();
        std::exit(0);
    };
    EXPECT_EXIT(start(false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(start(true), ::testing::ExitedWithCode(0), "");
    unsetenv("TESSEL_TEST_SHARED_HOME");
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
    ASSERT_TRUE(openSoundPage(x)) << "the host's window never showed";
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
        x.waitPointerFree();
        x.moveTo(left + kPlayModeX, top + kPageTop + kPlayModeY);
        x.click();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return sent; }, settled))
            << "the play-mode menu never opened";
        host.onMasterIdle = nullptr;
        delivered(x);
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

// The play-mode menu opened with the pointer, as X shows it: rows on the
// skin's panel, the checked "Normal" marked in the text colour, the row
// under the keys in the accent's selection.
TEST_F(SoundPageInTessel, RealInputThePlayModeMenuShowsInTheSkinsColours)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_TRUE(openSoundPage(x)) << "the host's window never showed";
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    // Under the menu's field, where the menu opens.
    constexpr int32_t kWidth = 160, kHeight = 200;
    const int32_t shotX = left + 148, shotY = top + kPageTop + 396 + 18;
    platform::Bitmap shot(kWidth, kHeight);
    int32_t calls = 0;
    bool taken = false;
    std::optional<std::chrono::steady_clock::time_point> lookingSince;
    host.onMasterIdle = [&] {
        if (taken || ++calls < 20)
            return;
        if (calls == 20) {
            x.tapKey(XK_Down);
            x.sync();
            return;
        }
        if (calls < 40)
            return;
        XImage* image = XGetImage(x.display(), DefaultRootWindow(x.display()), shotX, shotY, kWidth, kHeight,
                                  AllPlanes, ZPixmap);
        if (!image)
            return;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t xx = 0; xx < kWidth; ++xx)
                shot.at(xx, y) = uint32_t(XGetPixel(image, xx, y)) & 0xFFFFFF;
        XDestroyImage(image);
        // Once the menu has drawn what it is to show (the last look after twenty seconds).
        if (!lookingSince)
            lookingSince = std::chrono::steady_clock::now();
        if (!fieldtest::looksLikeReference(shot, "sound-play-mode-menu.png", 0x252930, "tests/fixtures/tessel-skin") &&
            std::chrono::steady_clock::now() - *lookingSince < std::chrono::seconds(20))
            return;
        taken = true;
        x.tapKey(XK_Escape);
        x.sync();
    };
    x.waitPointerFree();
    x.moveTo(left + kPlayModeX, top + kPageTop + kPlayModeY);
    x.click();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return taken; }, settled, std::chrono::seconds(40)))
        << "the play-mode menu never opened";
    host.onMasterIdle = nullptr;
    ASSERT_TRUE(taken);
    fieldtest::matchReferencePicture(shot, "sound-play-mode-menu.png", 0x252930, "tests/fixtures/tessel-skin");
}

// The filter menu chosen with the pointer and keys on channel 2, then set
// back to low-pass by the host's automation from its audio thread: at the
// next idle passes the menu shows what the zone holds, as X shows it.
TEST_F(SoundPageInTessel, RealInputTheFilterMenuFollowsTheHostsAutomation)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_TRUE(openSoundPage(x)) << "the host's window never showed";
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    // Channel 2's activity lamp in the header makes it the edited channel;
    // the host then restores the program there.
    x.waitPointerFree();
    x.moveTo(left + 488 + 124 + 8 + 4, top + 4 + 4);
    x.click();
    delivered(x);
    const auto wave = std::filesystem::path(home.path()) / "decay.wav";
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false, shape);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
    // The restore put the program on channel 2 with its audio in memory: a note there sounds.
    host.sendMidi({{0, 0x91, 60, 100}});
    float level = 0.0f;
    for (int b = 0; b < 4; ++b) {
        host.render(kBlock);
        level = std::max(level, editortest::blockPeak(host.outputs()[0]));
    }
    host.sendMidi({{0, 0x81, 60, 0}});
    for (int b = 0; b < 400 && editortest::blockPeak(host.outputs()[0]) > 1e-7f; ++b)
        host.render(kBlock);
    ASSERT_GT(level, 0.1f) << "the lamp did not make channel 2 the edited one";

    // The menu's field as X shows it.
    constexpr int32_t kFieldX = 16, kFieldY = kPageTop + 396, kFieldWidth = 120, kFieldHeight = 18;
    const auto field = [&, left = left, top = top] {
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(x.display(), DefaultRootWindow(x.display()), left + kFieldX, top + kFieldY,
                                  kFieldWidth, kFieldHeight, AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int32_t y = 0; y < kFieldHeight; ++y)
            for (int32_t xx = 0; xx < kFieldWidth; ++xx)
                pixels.push_back(uint32_t(XGetPixel(image, xx, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    };
    std::vector<uint32_t> lowPass;
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] {
            const std::vector<uint32_t> now = field();
            const bool steady = !now.empty() && now == lowPass;
            lowPass = now;
            return steady;
        },
        settled))
        << "the menu's field never showed";

    // "HighPass", the third entry: the menu opens with nothing selected.
    int32_t calls = 0;
    bool sent = false;
    host.onMasterIdle = [&] {
        if (sent || ++calls < 20)
            return;
        for (int32_t i = 0; i < 3; ++i)
            x.tapKey(XK_Down);
        x.tapKey(XK_Return);
        x.sync();
        sent = true;
    };
    x.waitPointerFree();
    x.moveTo(left + kFieldX + 60, top + kFieldY + 9);
    x.click();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return sent; }, settled)) << "the filter menu never opened";
    host.onMasterIdle = nullptr;
    delivered(x);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return field() != lowPass; }, settled))
        << "the menu still shows the low-pass after \"HighPass\" was chosen";

    // Parameter 376: channel 2's filter type, set to low-pass where hosts
    // automate, on the thread that renders.
    std::thread audio([&] {
        host.render(kBlock);
        host.effect()->setParameter(host.effect(), 128 + 237 + 11, 0.0f);
    });
    audio.join();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return field() == lowPass; }, settled))
        << "the menu still shows \"HighPass\" after the host set the low-pass";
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

// Host edits of one gesture: for each index its begins and ends pair up
// around its changes, and no other index is named.
void expectBrackets(const std::vector<std::pair<char, int32_t>>& log, const std::set<int32_t>& indices)
{
    std::map<int32_t, int32_t> open, changes;
    std::set<int32_t> others, unpaired;
    for (const auto& [kind, index] : log) {
        if (!indices.count(index))
            others.insert(index);
        const int32_t depth = open[index];
        if (kind == 'b' ? depth != 0 : kind == 'e' ? depth != 1 : depth != 1)
            unpaired.insert(index);
        if (kind == 'b')
            ++open[index];
        else if (kind == 'e')
            --open[index];
        else
            ++changes[index];
    }
    const auto list = [](const std::set<int32_t>& set) {
        std::string text;
        for (int32_t i : set)
            text += " " + std::to_string(i);
        return text;
    };
    EXPECT_TRUE(others.empty()) << "also named:" << list(others);
    EXPECT_TRUE(unpaired.empty()) << "outside a begin and end pair:" << list(unpaired);
    for (int32_t index : indices)
        EXPECT_GT(changes[index], 0) << "the host never heard of " << index;
    for (const auto& [index, depth] : open)
        EXPECT_EQ(depth, 0) << index << " left open";
}


// The release point dragged right and back with the pointer, at the rates
// hosts run: the tail after the note-off grows and shrinks by the seconds
// the drag added or took, and the host sees the one changed parameter's
// begin, changes and end.
TEST_F(SoundPageInTessel, RealInputDraggingTheReleasePointChangesTheTailAtEveryRate)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_TRUE(openSoundPage(x)) << "the host's window never showed";
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    // 100 pixels at the page's first zoom over four points, in seconds: the
    // drawable 625 pixels show 0.55^3 * 2.99 + 0.01 units of 10 s.
    const double added = 100.0 * (0.55 * 0.55 * 0.55 * 2.99 + 0.01) / 625.0 * 10.0;
    // The sustain point's duration in the edit channel's block.
    const int32_t release = 128 + 154 + 2;
    struct Case
    {
        double rate;
        int32_t direction;
    };
    int32_t releaseX = kReleaseX;
    for (const Case c : {Case{44100.0, 1}, Case{48000.0, -1}, Case{96000.0, 1}}) {
        SCOPED_TRACE(c.rate);
        const double rate = c.rate;
        host.changeSampleRate(float(rate));
        const int32_t blocks = int32_t(3.2 * rate / kBlock);
        const auto tail = [&] { return blocksToMinus60(note(8, blocks), 8) * double(kBlock) / rate; };
        const double before = tail();
        host.editLog.clear();
        x.moveTo(left + releaseX, top + kPageTop + kReleaseY);
        x.sync();
        delivered(x);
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
                x.moveTo(left + releaseX + 10 * moved * c.direction, top + kPageTop + kReleaseY);
            }
            x.sync();
            return last;
        });
        delivered(x);
        releaseX += 100 * c.direction;
        const double expected = added * c.direction;
        double after = before;
        for (int tries = 0; tries < 20 && std::fabs(after - before - expected) > added / 2; ++tries) {
            settled();
            after = tail();
        }
        EXPECT_NEAR(after - before, expected, 0.06) << "the tail took " << after << " s, before the drag " << before;
        expectBrackets(host.editLog, {release});
    }
}

// ---- Gestures on the envelope editor ----------------------------------------

// The editor in the host's window: at (16, 116), 768 x 232, with its dB
// scale's 20-pixel margin, 8-pixel handle halves and the sustain gap of 15 %
// of its width; the zoom bar under it at (16, 352), 768 x 12.
constexpr int32_t kEditorLeft = 16, kEditorTop = kPageTop + 64, kEditorHeight = 232;
constexpr int32_t kMargin = 20, kHandleHalf = 8, kSustainGap = 768 * 15 / 100;
constexpr int32_t kDrawableWidth = 768 - kHandleHalf - kSustainGap - kMargin;
constexpr int32_t kZoomBarLeft = 16, kZoomBarTop = kPageTop + 64 + 236;
// The "Amplifier" and "Filter" switches, "Sync" and the grid menu.
constexpr int32_t kAmplifierX = 60, kFilterX = 152, kEnvelopeSwitchY = 97;
constexpr int32_t kSyncX = 32, kGridMenuX = 276, kToolsY = 381;

struct EnvelopePoint
{
    double duration, level, bend;
};

void setPoints(MultiPointEnvelope& envelope, const std::vector<EnvelopePoint>& points, int32_t sustain)
{
    envelope.count = int32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        envelope.points[i].set(points[i].duration, points[i].level, points[i].bend);
    envelope.setSustainIndex(sustain);
    envelope.setLoopStart(1);
    envelope.setLoopEnd(sustain);
    envelope.setFlags(0);
    envelope.update();
}

// An envelope as the chunk holds it.
struct ReadEnvelope
{
    std::vector<MpPoint> points;
    int32_t sustain = 0;
    int32_t flags = 0;
    double time(size_t i) const
    {
        double t = 0.0;
        for (size_t k = 0; k < i && k < points.size(); ++k)
            t += points[k].duration;
        return t;
    }
};

// Six points on each envelope: the amplifier's from half level up, its
// sustain at 3 (after 3.05 s, off the 1/16 grid), its second segment bent;
// the filter's sustain at 0.
class EnvelopeGesturesInTessel : public SoundPageInTessel
{
protected:
    void SetUp() override
    {
        shape = [](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) {
            zone.ampEnvelopeOn = 1;
            setPoints(*zone.ampEnvelope,
                      {{0.1, 0.5, 0.0}, {0.1, 1.0, 0.6}, {0.105, 0.5, 0.0}, {0.1, 0.5, 0.0}, {0.1, 0.2, 0.0},
                       {0.0, 0.0, 0.0}},
                      3);
            setPoints(*zone.filterEnvelope,
                      {{0.1, 1.0, 0.0}, {0.1, 0.8, 0.0}, {0.1, 0.6, 0.0}, {0.1, 0.4, 0.0}, {0.1, 0.2, 0.0},
                       {0.0, 0.0, 0.0}},
                      0);
        };
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        SoundPageInTessel::SetUp();
    }

    // The page shown and settled; the window's origin on the root.
    std::pair<int, int> openPage()
    {
        EXPECT_TRUE(openSoundPage(x)) << "the host's window never showed";
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        left = origin.first;
        top = origin.second;
        return origin;
    }
    void delivered() { SoundPageInTessel::delivered(x); }
    // A click at (wx, wy) in the host's window, with modifier keys held around it.
    void clickAt(int32_t wx, int32_t wy, std::vector<KeySym> keys = {})
    {
        pastDoubleClickTime();
        x.waitPointerFree();
        x.moveTo(left + wx, top + wy);
        for (KeySym k : keys)
            x.keyDown(k);
        delivered();
        x.click();
        delivered();
        lastGesture = std::chrono::steady_clock::now();
        if (keys.empty())
            return;
        for (KeySym k : keys)
            x.keyUp(k);
        delivered();
    }
    // A press at (wx, wy), moves by (dx, dy) in `steps` steps from the editor's loop, a release.
    void dragBy(int32_t wx, int32_t wy, int32_t dx, int32_t dy, int32_t steps = 10)
    {
        pastDoubleClickTime();
        x.waitPointerFree();
        x.moveTo(left + wx, top + wy);
        delivered();
        int32_t calls = 0, moved = 0;
        pressAndRun(x, [&] {
            if (++calls % 3)
                return false;
            const bool last = moved == steps;
            if (last) {
                x.buttonUp();
            } else {
                ++moved;
                x.moveTo(left + wx + dx * moved / steps, top + wy + dy * moved / steps);
            }
            x.sync();
            return last;
        });
        delivered();
        lastGesture = std::chrono::steady_clock::now();
    }
    // Each gesture a click of its own, as a person's hand makes them: the
    // editor takes a press within the double-click time (500 ms) of the last
    // one it handled as the second click of a double click.
    void pastDoubleClickTime()
    {
        testsupport::pumpUntil([] { return false; }, settled,
                               std::chrono::duration_cast<std::chrono::milliseconds>(
                                   lastGesture + std::chrono::milliseconds(600) - std::chrono::steady_clock::now()));
    }
    std::chrono::steady_clock::time_point lastGesture{};
    // Envelope 1 (amplifier) or 0 (filter) of the edited zone, as the plug-in's bank chunk holds it.
    ReadEnvelope zoneEnvelope(int32_t index)
    {
        ReadEnvelope out;
        void* data = nullptr;
        const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
        EXPECT_GT(size, 0);
        if (size <= 0)
            return out;
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        VstSamplerEdit reader(plugintest::quietHost);
        reader.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        reader.dispatcher(vst::effSetChunk, 0, intptr_t(bytes.size()), bytes.data(), 0);
        VstSamplerPatch* program = reader.getProgramPatch(0);
        if (program && program->getSampleCount() > 0) {
            VstSample* zone = program->getSample(0);
            const MultiPointEnvelope* e = index == 1 ? zone->ampEnvelope : zone->filterEnvelope;
            for (int32_t i = 0; e && i < e->getCount(); ++i)
                out.points.push_back(e->pointAt(i));
            out.sustain = e ? e->getSustainIndex() : 0;
            out.flags = e ? e->getFlags() : 0;
        }
        reader.dispatcher(vst::effClose, 0, 0, nullptr, 0);
        return out;
    }
    // Pixels per time unit (10 s) at an editor zoom over envelopes of up to m points.
    static double pixelsPerUnit(double zoom, int32_t m)
    {
        const double span = std::min(zoom * zoom * zoom * (m - 1 - 0.01) + 0.01, double(m - 1));
        return kDrawableWidth / span;
    }
    // Where point i's handle centre is in the host's window.
    static int32_t pointX(const ReadEnvelope& e, size_t i, double scale)
    {
        return kEditorLeft + kMargin + int32_t(std::lround(e.time(i) * scale)) +
               (int32_t(i) > e.sustain ? kSustainGap : 0);
    }
    static int32_t levelY(double level)
    {
        return kEditorTop + kHandleHalf + int32_t(std::lround((1.0 - std::cbrt(level)) * (kEditorHeight - 16)));
    }
    testsupport::XTestInput x;
    // Pixels per unit at the page's first zoom over six points.
    const double scale = pixelsPerUnit(0.55, 6);
    int32_t left = 0, top = 0;
};

// A double click between the first two points adds a point there, at the
// time and level of the click; the later points keep their times, and the
// rendered level at that time follows the new point.
TEST_F(EnvelopeGesturesInTessel, RealInputDoubleClickAddsAPointAndLaterPointsKeepTheirTimes)
{
    // Half a second in, the attack is at three quarters.
    constexpr int32_t kAt = int32_t(0.5 * kRate / kBlock);
    const float before = note(kAt + 2, kAt + 2)[kAt];
    openPage();
    const ReadEnvelope old = zoneEnvelope(1);
    ASSERT_EQ(old.points.size(), 6u);
    const int32_t clickX = kEditorLeft + kMargin + int32_t(std::lround(0.05 * scale));
    const int32_t clickY = levelY(0.1);
    x.waitPointerFree();
    x.moveTo(left + clickX, top + clickY);
    delivered();
    x.doubleClick();
    delivered();

    const ReadEnvelope now = zoneEnvelope(1);
    ASSERT_EQ(now.points.size(), 7u) << "no point was added";
    EXPECT_NEAR(now.time(1), 0.05, 1.5 / scale) << "the new point is not where the click was";
    EXPECT_NEAR(now.points[1].level, 0.1, 0.02);
    for (size_t i = 1; i < old.points.size(); ++i)
        EXPECT_NEAR(now.time(i + 1), old.time(i), 1e-9) << "old point " << i << " moved";
    EXPECT_EQ(now.sustain, old.sustain + 1);

    float after = before;
    for (int tries = 0; tries < 20 && after > before * 0.5f; ++tries) {
        settled();
        after = note(kAt + 2, kAt + 2)[kAt];
    }
    EXPECT_LT(after, before * 0.5f) << "the level half a second in stayed at " << after << " of " << before;
}

// Every point selected with Ctrl+A, then Delete: point 0, the last and the
// sustain point stay, and never fewer than three points remain.
TEST_F(EnvelopeGesturesInTessel, RealInputDeleteKeepsTheFirstLastAndSustainPointsAndThree)
{
    openPage();
    struct Case
    {
        const char* name;
        int32_t envelope, switchX;
        std::vector<size_t> kept; // of the points before
        int32_t sustain;
    };
    const Case cases[] = {
        {"amplifier, sustain at 3", 1, kAmplifierX, {0, 3, 5}, 1},
        // The sustain point is point 0: three stay, one of them selected.
        {"filter, sustain at 0", 0, kFilterX, {0, 1, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickAt(c.switchX, kEnvelopeSwitchY);
        const ReadEnvelope old = zoneEnvelope(c.envelope);
        ASSERT_EQ(old.points.size(), 6u);
        // A click on point 0, then Ctrl+A selects them all.
        clickAt(pointX(old, 0, scale), levelY(old.points[0].level));
        x.tapKey(XK_a, ControlMask);
        delivered();
        x.tapKey(XK_Delete);
        delivered();
        const ReadEnvelope now = zoneEnvelope(c.envelope);
        ASSERT_EQ(now.points.size(), c.kept.size());
        for (size_t k = 0; k < c.kept.size(); ++k)
            EXPECT_NEAR(now.points[k].level, old.points[c.kept[k]].level, 1e-6) << "point " << k;
        EXPECT_EQ(now.sustain, c.sustain);
        // A second Delete finds nothing it may take.
        x.tapKey(XK_Delete);
        delivered();
        EXPECT_EQ(zoneEnvelope(c.envelope).points.size(), c.kept.size());
    }
}

// Bends and point drags on the amplifier envelope: what each changes in
// the zone, and the host hears each changed parameter in a bracket of its
// own (the edit channel's block: host index 128 + the zone parameter),
// never a parameter that stayed.
TEST_F(EnvelopeGesturesInTessel, RealInputBendsAndDragsBracketTheParametersTheyChange)
{
    openPage();
    constexpr int32_t kCurves = 128 + 202, kDurations = 128 + 154, kLevels = 128 + 162;
    const ReadEnvelope start = zoneEnvelope(1);
    ASSERT_EQ(start.points.size(), 6u);
    ASSERT_NEAR(start.points[1].bend, 0.6, 1e-9);
    // Half way along a segment, below its line.
    const auto segmentX = [&](size_t i) { return (pointX(start, i, scale) + pointX(start, i + 1, scale)) / 2; };
    struct Case
    {
        const char* name;
        std::function<void()> gesture;
        std::set<int32_t> indices;
        std::function<void(const ReadEnvelope&)> check;
    };
    const Case cases[] = {
        {"Ctrl on the bent second segment",
         [&] { clickAt(segmentX(1), levelY(0.1), {XK_Control_L}); },
         {kCurves + 1},
         [](const ReadEnvelope& e) { EXPECT_EQ(e.points[1].bend, 0.0) << "the segment kept its bend"; }},
        {"a drag right on the flat third segment",
         [&] { dragBy(segmentX(2), levelY(0.1), 40, 0); },
         {kCurves + 2},
         [](const ReadEnvelope& e) { EXPECT_GT(e.points[2].bend, 0.1) << "the segment was not bent"; }},
        {"point 4 dragged right and up",
         [&] { dragBy(pointX(start, 4, scale), levelY(0.2), 30, -30); },
         {kDurations + 3, kLevels + 4},
         [&](const ReadEnvelope& e) {
             EXPECT_GT(e.points[3].duration, start.points[3].duration + 0.02);
             EXPECT_GT(e.points[4].level, 0.3);
             EXPECT_NEAR(e.points[4].duration, start.points[4].duration, 1e-9);
         }},
        // The last segment is not the one after the sustain point here.
        {"the last point dragged right",
         [&] { dragBy(pointX(zoneEnvelope(1), 5, scale), levelY(0.0), 30, 0); },
         {kDurations + 4},
         [&](const ReadEnvelope& e) { EXPECT_GT(e.points[4].duration, start.points[4].duration + 0.02); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.editLog.clear();
        c.gesture();
        expectBrackets(host.editLog, c.indices);
        c.check(zoneEnvelope(1));
    }
}

// With "Sync" on and the 1/16 grid chosen, a dragged point lands on the
// grid: counted from time 0 before the sustain point, from the sustain
// point's time after it.
TEST_F(EnvelopeGesturesInTessel, RealInputSyncSnapsADraggedPointToSixteenthsFromTheSustainPoint)
{
    openPage();
    clickAt(kSyncX, kToolsY);
    ASSERT_TRUE(zoneEnvelope(1).flags & MultiPointEnvelope::kFlagSync) << "\"Sync\" did not reach the envelope";
    // The grid menu runs its own loop; its fifth entry is "1/16".
    int32_t calls = 0;
    bool sent = false;
    host.onMasterIdle = [&] {
        if (sent || ++calls < 20)
            return;
        for (int32_t i = 0; i < 5; ++i)
            x.tapKey(XK_Down);
        x.tapKey(XK_Return);
        x.sync();
        sent = true;
    };
    clickAt(kGridMenuX, kToolsY);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return sent; }, settled))
        << "the grid menu never opened";
    host.onMasterIdle = nullptr;
    delivered();
    // The 1/16 lines 10 pixels apart: 16 * 5 bars a unit * 10 pixels.
    const double scale = 800.0, step = 1.0 / 80.0;
    const auto onGrid = [&](double t) { return std::fabs(t / step - std::round(t / step)) < 1e-6; };
    struct Case
    {
        const char* name;
        size_t point;
    };
    for (const Case c : {Case{"before the sustain point", 2}, Case{"after the sustain point", 4}}) {
        SCOPED_TRACE(c.name);
        const ReadEnvelope old = zoneEnvelope(1);
        dragBy(pointX(old, c.point, scale), levelY(old.points[c.point].level), 23, 0);
        const ReadEnvelope now = zoneEnvelope(1);
        ASSERT_EQ(now.points.size(), old.points.size());
        const double t = now.time(c.point), sustainTime = now.time(size_t(now.sustain));
        EXPECT_GT(t, old.time(c.point) + step) << "the point did not move";
        if (c.point < size_t(now.sustain)) {
            EXPECT_TRUE(onGrid(t)) << "at " << t * 10 << " s, off the grid from 0";
        } else {
            ASSERT_FALSE(onGrid(sustainTime)) << "the sustain point sits on the grid: nothing to tell apart";
            EXPECT_TRUE(onGrid(t - sustainTime)) << t * 10 - sustainTime * 10 << " s after the sustain point";
            EXPECT_FALSE(onGrid(t)) << "counted from 0, not from the sustain point";
        }
    }
}

// "g" and "h" and a drag on the zoom bar's "Zoom" handle each move the
// editor by one zoom step, seen in where the sustain handle is drawn.
TEST_F(EnvelopeGesturesInTessel, RealInputZoomKeysAndTheZoomBarMoveOneZoomStep)
{
    openPage();
    const ReadEnvelope e = zoneEnvelope(1);
    const double sustainTime = e.time(size_t(e.sustain));
    // The left edge of the sustain handle's fill as X shows it.
    const auto sustainEdge = [&] {
        const platform::Bitmap shown = editortest::shownInHost(host, [this] { host.idleEditor(); });
        const int32_t y = levelY(e.points[size_t(e.sustain)].level) - 4;
        for (int32_t px = kEditorLeft; px < kEditorLeft + 768; ++px) {
            int32_t run = 0;
            while (px + run < kEditorLeft + 768 && (shown.at(px + run, y) & 0xFFFFFF) == 0x4FB3D9)
                ++run;
            if (run >= 40)
                return px;
        }
        return -1;
    };
    // Focus in the editor: a click on empty ground changes nothing.
    clickAt(kEditorLeft + 700, levelY(0.9));
    struct Case
    {
        const char* name;
        std::function<void(double zoom)> gesture;
        double zoomStep; // of the editor
    };
    const Case cases[] = {
        {"g", [&](double) { x.tapKey(XK_g); }, 0.05},
        {"h", [&](double) { x.tapKey(XK_h); }, -0.05},
        // The bar's zoom is 1 - the editor's: its thumb 120 pixels wide at
        // the editor's zoom 0, with the handle in the middle. A move up is
        // one step of 0.03, however far.
        {"the zoom handle dragged up",
         [&](double zoom) {
             const int32_t thumb = 120 + int32_t(zoom * (768 * 0.8 - 120) + 0.5);
             dragBy(kZoomBarLeft + thumb / 2, kZoomBarTop + 6, 0, -5, 1);
         },
         0.03},
    };
    double zoom = 0.55;
    int32_t edge = sustainEdge();
    ASSERT_GE(edge, 0) << "no sustain handle shown";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.gesture(zoom);
        delivered();
        const int32_t moved = sustainEdge() - edge;
        const double expected = sustainTime * (pixelsPerUnit(zoom + c.zoomStep, 6) - pixelsPerUnit(zoom, 6));
        EXPECT_NEAR(moved, expected, 3.0) << "the sustain handle moved " << moved << " pixels";
        zoom += c.zoomStep;
        edge += moved;
    }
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
    ASSERT_TRUE(openSoundPage(x)) << "the host's window never showed";
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    x.waitPointerFree();
    x.moveTo(left + kStepsSwitchX, top + kPageTop + kStepsSwitchY);
    x.click();
    x.sync();
    delivered(x);
    const auto paintAll = [&, left = left, top = top](double value) {
        const int32_t y = kStepTop + int32_t(std::lround((1.0 - value) * kStepHeight));
        x.moveTo(left + kStepLeft + 5 * 48 + 24, top + kPageTop + y);
        x.keyDown(XK_Shift_L);
        x.sync();
        delivered(x);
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
        delivered(x);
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
