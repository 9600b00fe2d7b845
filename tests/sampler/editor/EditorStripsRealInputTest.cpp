// The strips around the pages of the built Tessel.so in the test host, used
// as a person does (the real pointer and keys through X, with a window
// manager and without): the track ball's spin on the first page shown, a
// played key going into the key control the mouse holds, and the RAMTrim
// switch's reload, heard in what the sampler renders.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "platform/gui/Window.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace editorstripsrealinput {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
// The header's page buttons, 64 wide from 8 every 68, 2 down.
constexpr int32_t kHeaderY = 12;
constexpr int32_t kGlobalButtonX = 8 + 32, kKeyZonesButtonX = 76 + 32;
// The status strip at 24: "Learn" at (376, 4), 32 x 20; the value boxes
// "Note Low" at (417, 6) and "Velocity Low" at (489, 6), 30 x 16.
constexpr int32_t kStatusTop = 24;
constexpr int32_t kLearnX = 376 + 16, kLearnY = kStatusTop + 4 + 10;
constexpr int32_t kNoteLowX = 417 + 15, kVelocityLowX = 489 + 15, kBoxY = kStatusTop + 6 + 8;
// The edited zone's parameters under channel 0's block.
constexpr int32_t kNoteLowParameter = 204, kVelocityLowParameter = 202;
// The tip display at the status strip's right: 112 x 26 at 684, 1.
constexpr int32_t kTipLeft = 684, kTipTop = kStatusTop + 1, kTipWidth = 112, kTipHeight = 26;
constexpr uint32_t kStripColour = 0x252930;
// The macro page's "Trigger" panel toggle at (544, 64), 56 x 20.
constexpr int32_t kTriggerToggleX = 544 + 28, kTriggerToggleY = 64 + 10;
// A point of the key-zone map (148, 36 into the page under the strips, 624 x
// 380) over the "high" zone.
constexpr int32_t kHighZoneX = 148 + 450, kHighZoneY = kStatusTop + 28 + 36 + 190;
// The track ball in the full layout's keyboard strip (at 504, its frame 12 in): 56 square at 8.
constexpr int32_t kBallLeft = 8, kBallTop = 504 + 12, kBallSize = 56;

// Two zones of sines: "low" over the keys up to 59, "high" from 60.
struct Wave
{
    const char* name;
    double hertz;
    int32_t lowKey, highKey, root;
};
const Wave kWaves[] = {{"low", 440.0, 0, 59, 45}, {"high", 660.0, 60, 127, 76}};

class EditorStrips : public ::testing::Test, protected editortest::TesselInHost
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        // Questions show as dialogs, answered by the pointer and keys.
        setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
        const std::filesystem::path folder = home.path();
        for (const Wave& w : kWaves) {
            const double f = w.hertz;
            writeBytes(folder / (std::string(w.name) + ".wav"), waveBytes(44100, 44100, [f](int32_t n) {
                           return int16_t(std::lround(std::sin(2.0 * M_PI * f * n / kRate) * 16000.0));
                       }));
        }
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kRate), kBlock);
        const std::vector<uint8_t> chunk = plainZoneChunk(
            folder / "low.wav", false, [&](VstSamplerEdit& maker, VstSamplerPatch& program, VstSample& first) {
                program.removeSample(&first, true);
                for (const Wave& w : kWaves) {
                    VstSample* zone = newPlainZone(maker, &program, folder / (std::string(w.name) + ".wav"),
                                                   w.lowKey, w.highKey, w.root);
                    zone->setName(w.name);
                    EXPECT_TRUE(program.addSample(zone));
                }
            });
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        // The restore returns once the played program's audio is in memory: its first notes sound.
        settled();
        ASSERT_GT(level(40), 0.1f) << "the zones did not play after the restore";
        ASSERT_GT(level(70), 0.1f) << "the zones did not play after the restore";
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        editorLeft = origin.first;
        editorTop = origin.second;
    }
    void TearDown() override
    {
        host.onMasterIdle = nullptr;
        if (host.editorWindow())
            host.closeEditor();
        setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    }

    static float peak(const std::vector<float>& v)
    {
        float p = 0.0f;
        for (float s : v)
            p = std::max(p, std::fabs(s));
        return p;
    }
    // The loudest of a few blocks of a note of the key; the voices let go quiet after.
    float level(int32_t key)
    {
        host.sendMidi({{0, 0x90, uint8_t(key), 100}});
        float loudest = 0.0f;
        for (int32_t b = 0; b < 6; ++b) {
            host.render(kBlock);
            loudest = std::max(loudest, peak(host.outputs()[0]));
        }
        host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        for (int32_t b = 0; b < 50 && peak(host.outputs()[0]) > 1e-7f; ++b)
            host.render(kBlock);
        return loudest;
    }
    float parameter(int32_t index) { return host.effect()->getParameter(host.effect(), index); }
    void delivered() { editortest::delivered(x, settled); }
    void clickAt(int32_t ex, int32_t ey)
    {
        x.waitPointerFree();
        x.moveTo(editorLeft + ex, editorTop + ey);
        delivered();
        x.click();
        delivered();
    }
    // The question the editor shows beside the host's window as X has it: the
    // viewable window with a name that is not the host's (under a window
    // manager the client in its frame). None while there is none.
    Window questionOnX()
    {
        Display* d = x.display();
        std::function<Window(Window)> walk = [&](Window w) -> Window {
            Window root = None, parent = None, *children = nullptr, found = None;
            unsigned count = 0;
            if (!XQueryTree(d, w, &root, &parent, &children, &count))
                return None;
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a{};
                if (children[i] == Window(host.editorWindow()) || !XGetWindowAttributes(d, children[i], &a) ||
                    a.map_state != IsViewable)
                    continue;
                char* title = nullptr;
                if (XFetchName(d, children[i], &title) && title) {
                    found = children[i];
                    XFree(title);
                } else {
                    found = walk(children[i]);
                }
            }
            if (children)
                XFree(children);
            return found;
        };
        return walk(DefaultRootWindow(d));
    }
    // What X shows of the window; empty while X cannot read it.
    platform::Bitmap shownOnX(Window w)
    {
        Display* d = x.display();
        XWindowAttributes a{};
        if (w == None || !XGetWindowAttributes(d, w, &a) || a.width < 1 || a.height < 1)
            return {};
        XSync(d, False);
        static bool refused;
        refused = false;
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
            refused = true;
            return 0;
        });
        XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        XSync(d, False);
        XSetErrorHandler(previous);
        platform::Bitmap out;
        if (image && !refused) {
            out = platform::Bitmap(a.width, a.height);
            for (int32_t y = 0; y < a.height; ++y)
                for (int32_t x = 0; x < a.width; ++x)
                    out.at(x, y) = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
        }
        if (image)
            XDestroyImage(image);
        return out;
    }
    // Clicks the point with Ctrl held or not; the question that opens then is
    // answered from inside its loop once X shows it ready for keys and the
    // same twice in a row (kept in `shown`): by its first button (Return), or
    // by a click on "Cancel", the last, its right edge a margin of 8 from the
    // dialog's and 22 high above a margin at the foot. False when none was asked.
    bool clickAndConfirm(int32_t ex, int32_t ey, bool ctrl, bool cancel = false, platform::Bitmap* shown = nullptr)
    {
        int32_t idles = 0;
        bool answered = false;
        platform::Bitmap last;
        host.onMasterIdle = [&] {
            ++idles;
            // A dialog the keys never reached is closed all the same.
            if (answered && idles % 200 == 0) {
                x.tapKey(XK_Escape);
                x.sync();
            }
            if (answered || idles < 20 || !editortest::ownTopLevelReadyOnX(x, host))
                return;
            const Window question = questionOnX();
            if (shown || cancel) {
                const platform::Bitmap now = shownOnX(question);
                const bool still = now.width() > 0 && now == last;
                last = now;
                if (!still)
                    return;
                if (shown)
                    *shown = now;
            }
            if (ctrl)
                x.keyUp(XK_Control_L);
            if (cancel) {
                const auto [left, top] = x.rootOrigin(question);
                x.moveTo(left + last.width() - 8 - 20, top + last.height() - 8 - 11);
                x.click();
            } else {
                x.tapKey(XK_Return);
            }
            x.sync();
            answered = true;
        };
        x.waitPointerFree();
        x.moveTo(editorLeft + ex, editorTop + ey);
        delivered();
        if (ctrl)
            x.keyDown(XK_Control_L);
        x.click();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return answered; }, settled)) << "no question was asked";
        if (ctrl && !answered)
            x.keyUp(XK_Control_L);
        host.onMasterIdle = nullptr;
        delivered();
        return answered;
    }
    // What X shows of learning: the "Learn" switch, and the header's
    // "Learning" lamp (8 square at 772, 4) beside it.
    platform::Bitmap learningShown()
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        struct Area
        {
            int32_t left, top, width, height;
        };
        const Area areas[] = {{kLearnX - 16, kLearnY - 10, 32, 20}, {772, 4, 8, 8}};
        platform::Bitmap shown(32, 28);
        int32_t at = 0;
        for (const Area& a : areas) {
            for (int32_t y = 0; y < a.height; ++y)
                for (int32_t x = 0; x < a.width; ++x)
                    if (a.left + a.width <= w && a.top + a.height <= h)
                        shown.at(x, at + y) = px[size_t((a.top + y) * w + a.left + x)] & 0xFFFFFF;
            at += a.height;
        }
        return shown;
    }
    // The track ball's pad as X shows it, row by row.
    std::vector<uint32_t> ballShown()
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        std::vector<uint32_t> pad;
        if (w < kBallLeft + kBallSize || h < kBallTop + kBallSize)
            return pad;
        for (int32_t y = 0; y < kBallSize; ++y)
            for (int32_t x = 0; x < kBallSize; ++x)
                pad.push_back(px[size_t((kBallTop + y) * w + kBallLeft + x)]);
        return pad;
    }
    // The centre of the ball's pixels (all but the pad's own colour, the
    // commonest), from the pad's centre.
    static std::pair<double, double> ballCentre(const std::vector<uint32_t>& pad)
    {
        std::map<uint32_t, int32_t> counts;
        for (uint32_t p : pad)
            ++counts[p];
        uint32_t back = 0;
        int32_t most = 0;
        for (const auto& [colour, n] : counts)
            if (n > most)
                most = n, back = colour;
        double sx = 0, sy = 0;
        int32_t n = 0;
        for (int32_t i = 0; i < int32_t(pad.size()); ++i)
            if (pad[size_t(i)] != back) {
                sx += i % kBallSize;
                sy += i / kBallSize;
                ++n;
            }
        const double mid = (kBallSize - 1) / 2.0;
        return n ? std::make_pair(sx / n - mid, sy / n - mid) : std::make_pair(0.0, 0.0);
    }
    // The tip display as X shows it.
    platform::Bitmap tipShown()
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        platform::Bitmap tip(kTipWidth, kTipHeight);
        if (w < kTipLeft + kTipWidth || h < kTipTop + kTipHeight)
            return tip;
        for (int32_t y = 0; y < kTipHeight; ++y)
            for (int32_t x = 0; x < kTipWidth; ++x)
                tip.at(x, y) = px[size_t((kTipTop + y) * w + kTipLeft + x)] & 0xFFFFFF;
        return tip;
    }
    // The tip display once it holds text and shows the same twice in a row.
    bool tipSettled(platform::Bitmap& shown)
    {
        platform::Bitmap last;
        return testsupport::pumpUntil(
            [&] {
                last = shown;
                shown = tipShown();
                bool ink = false;
                for (int32_t y = 0; y < shown.height() && !ink; ++y)
                    for (int32_t x = 0; x < shown.width() && !ink; ++x)
                        ink = shown.at(x, y) != kStripColour;
                return ink && last == shown;
            },
            settled);
    }
    bool fullLayoutShown()
    {
        int32_t w = 0, h = 0;
        return host.editorWindowSize(w, h) && h == 580;
    }

    int32_t editorLeft = 0, editorTop = 0;
};

// The first page shown after the editor opens spins the ball: it spirals in
// from the pad's rim in two turns, one step each idle pass, and ends where
// it was. A later page switch leaves it still.
TEST_F(EditorStrips, RealInputTheFirstPageShownSpinsTheTrackBallBackToWhereItWas)
{
    x.waitPointerFree();
    x.moveTo(editorLeft + kGlobalButtonX, editorTop + kHeaderY);
    delivered();
    x.click();
    x.sync();
    // Watched from the first picture of the full layout on: one step each idle pass.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return fullLayoutShown() && !ballShown().empty(); }, settled))
        << "the global page never showed";
    std::vector<std::vector<uint32_t>> frames;
    int32_t still = 0;
    // Until the ball has stood still for 30 passes after it moved.
    testsupport::pumpUntil(
        [&] {
            const std::vector<uint32_t> now = ballShown();
            if (!frames.empty() && now == frames.back()) {
                ++still;
            } else {
                frames.push_back(now);
                still = 0;
            }
            return frames.size() > 2 && still >= 30;
        },
        settled, std::chrono::seconds(30));
    ASSERT_GE(frames.size(), 20u) << "the ball hardly moved";
    std::vector<std::pair<double, double>> path;
    for (const auto& f : frames)
        path.push_back(ballCentre(f));
    const auto radius = [](const std::pair<double, double>& p) { return std::hypot(p.first, p.second); };
    EXPECT_GT(radius(*std::max_element(path.begin(), path.begin() + 8,
                                       [&](const auto& a, const auto& b) { return radius(a) < radius(b); })),
              12.0)
        << "it started near the rim";
    EXPECT_LT(radius(path[path.size() - 2]), 3.0) << "it ended near the centre";
    // Two turns: left and right of the centre change three times while the ball is off it.
    int32_t sides = 0, side = 0;
    for (const auto& p : path)
        if (radius(p) > 2.0 && std::fabs(p.first) > 1.0) {
            const int32_t now = p.first > 0 ? 1 : -1;
            sides += side != 0 && now != side;
            side = now;
        }
    EXPECT_GE(sides, 3) << "the ball did not turn twice";
    const std::vector<uint32_t> rest = frames.back();
    EXPECT_NEAR(radius(ballCentre(rest)), 0.0, 1.0) << "the ball went back to the pad's centre";

    // The next page: the ball stays where it is.
    clickAt(kKeyZonesButtonX, kHeaderY);
    for (int32_t i = 0; i < 60; ++i) {
        settled();
        ASSERT_EQ(ballShown(), rest) << "the ball moved again at pass " << i;
    }
}

// While the mouse holds "Note Low" (pressed, its drag loop running), a key
// played on the edited channel goes into it; "Velocity Low" takes the
// velocity. Let go, the control keeps what was played; with no control held
// a key changes nothing.
TEST_F(EditorStrips, RealInputAKeyPlayedWhileTheMouseHoldsAKeyControlGoesIntoIt)
{
    struct Case
    {
        const char* control;
        int32_t boxX, parameter, key, velocity, wanted;
    };
    const Case cases[] = {
        {"Note Low", kNoteLowX, kNoteLowParameter, 50, 90, 50},
        {"Velocity Low", kVelocityLowX, kVelocityLowParameter, 52, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const auto taken = [&] { return std::fabs(parameter(c.parameter) - c.wanted / 127.0f) < 1e-4f; };
        x.waitPointerFree();
        x.moveTo(editorLeft + c.boxX, editorTop + kBoxY);
        delivered();
        // The box's loop holds the GUI thread: the host plays on its audio
        // thread meanwhile, where it may read the parameter without waiting
        // for the GUI, and lets go once the value took the note.
        std::atomic<bool> done{false};
        std::thread player([&] {
            x.buttonDown();
            x.sync();
            // Struck again until the value has it: a note before the press
            // reached the box goes nowhere.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < end) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                host.sendMidi({{0, 0x90, uint8_t(c.key), uint8_t(c.velocity)}});
                host.render(kBlock);
                host.sendMidi({{0, 0x80, uint8_t(c.key), 0}});
                host.render(kBlock);
                if (taken())
                    break;
            }
            x.buttonUp();
            x.sync();
            done = true;
        });
        testsupport::pumpUntil([&] { return done.load(); }, settled, std::chrono::seconds(40));
        player.join();
        delivered();
        EXPECT_TRUE(taken()) << "it holds " << parameter(c.parameter) * 127.0f;
    }
    host.sendMidi({{0, 0x90, 57, 30}});
    host.render(kBlock);
    delivered();
    host.sendMidi({{0, 0x80, 57, 0}});
    host.render(kBlock);
    EXPECT_NEAR(parameter(kNoteLowParameter), 50 / 127.0f, 1e-4f) << "a key went into a control nobody held";
    EXPECT_NEAR(parameter(kVelocityLowParameter), 100 / 127.0f, 1e-4f);
}

// RAMTrim learns while key 40 alone plays: applied, the unplayed zone is
// unloaded. Ctrl+click on "Learn" asks whether to reload: answered "Cancel",
// nothing comes back and learning stays off (the switch and the header's
// lamp show it off, and the next Ctrl+click asks the same); answered
// "Reload", the zone comes back, learning still off, so a plain click learns
// again.
TEST_F(EditorStrips, RealInputCtrlClickOnLearnReloadsWhatRamTrimUnloaded)
{
    constexpr const char* kQuestion = "ramtrim-reload-question.png";
    constexpr uint32_t kDialogBackground = 0x1C1F24;
    clickAt(kLearnX, kLearnY);
    ASSERT_GT(level(40), 0.1f);
    // Off again: "Apply" unloads the zone that was not played.
    clickAndConfirm(kLearnX, kLearnY, false);
    EXPECT_LT(level(70), 1e-4f) << "the unplayed zone still sounds";
    EXPECT_GT(level(40), 0.1f) << "the played zone was unloaded";
    const platform::Bitmap off = learningShown();

    platform::Bitmap asked;
    ASSERT_TRUE(clickAndConfirm(kLearnX, kLearnY, true, true, &asked));
    fieldtest::matchReferencePicture(asked, kQuestion, kDialogBackground, "tests/fixtures/tessel-skin");
    EXPECT_LT(level(70), 1e-4f) << "the zone came back though the question was cancelled";
    // The pointer back where it clicked, as it was when learning was seen off.
    x.moveTo(editorLeft + kLearnX, editorTop + kLearnY);
    delivered();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return learningShown() == off; }, settled))
        << "the switch or the lamp shows learning";

    // Asked again: only a click while not learning asks.
    asked = {};
    ASSERT_TRUE(clickAndConfirm(kLearnX, kLearnY, true, false, &asked));
    fieldtest::matchReferencePicture(asked, kQuestion, kDialogBackground, "tests/fixtures/tessel-skin");
    // The streaming thread reads the zone RAMTrim unloaded again once the
    // reload asked for it: then the note plays, once.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return editortest::programAudioInMemory(host); }, settled))
        << "the unloaded zone never came back";
    EXPECT_GT(level(70), 0.1f) << "the zone back in memory is silent";
    // Not learning: the next plain click starts it, and its end asks to apply.
    clickAt(kLearnX, kLearnY);
    clickAndConfirm(kLearnX, kLearnY, false);
    EXPECT_LT(level(70), 1e-4f) << "learning never started again";
}

// The pointer resting on the "Trigger" toggle shows its tip whole, wrapped
// into the display's two lines; on Learn, its tip and the switch's state.
TEST_F(EditorStrips, RealInputATipTooLongForOneLineShowsWholeOnTwo)
{
    struct Case
    {
        int32_t ex, ey;
        const char* picture;
    };
    const Case cases[] = {
        {kTriggerToggleX, kTriggerToggleY, "tip-display-trigger-panel.png"},
        {kLearnX, kLearnY, "tip-display-learn.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        x.moveTo(editorLeft + c.ex, editorTop + c.ey);
        x.sync();
        // Shown once the display holds the tip's text.
        platform::Bitmap shown;
        testsupport::pumpUntil(
            [&] {
                shown = tipShown();
                return fieldtest::looksLikeReference(shown, c.picture, kStripColour, "tests/fixtures/tessel-skin");
            },
            settled);
        fieldtest::matchReferencePicture(shown, c.picture, kStripColour, "tests/fixtures/tessel-skin");
        // Away from the controls, over the strip's empty part, before the next
        // (whose wait is for its own tip).
        x.moveTo(editorLeft + 500, editorTop + 200);
        delivered();
    }
}

// The pointer resting on a zone of the key-zone map: its tip (the zone's
// name, level and pan, its keys, root and velocities, and the key and
// velocity under the pointer) is longer than the display's two lines, so the
// display shows two lines at a time, the next two after a while, and the
// first again after the last.
TEST_F(EditorStrips, RealInputATipLongerThanTheDisplayShowsItsLinesInTurns)
{
    clickAt(kKeyZonesButtonX, kHeaderY);
    x.moveTo(editorLeft + kHighZoneX, editorTop + kHighZoneY);
    x.sync();
    std::vector<platform::Bitmap> pages(1);
    ASSERT_TRUE(tipSettled(pages[0])) << "no tip showed";
    // Each turn shows lines not shown before, until the first come back.
    for (;;) {
        platform::Bitmap next;
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return tipShown() != pages.back() && tipSettled(next); }, settled, std::chrono::seconds(10)))
            << "the tip stood still on its lines " << pages.size();
        if (next == pages[0])
            break;
        ASSERT_LT(pages.size(), 4u) << "the lines never came round again";
        pages.push_back(next);
    }
    ASSERT_EQ(pages.size(), 2u) << "the zone's tip in more or fewer turns than its lines make";
    for (size_t i = 0; i < pages.size(); ++i)
        fieldtest::matchReferencePicture(pages[i], ("tip-display-zone-" + std::to_string(i + 1) + ".png").c_str(),
                                         kStripColour, "tests/fixtures/tessel-skin");
    x.moveTo(editorLeft + 500, editorTop + 10);
    x.sync();
}

} // namespace editorstripsrealinput
