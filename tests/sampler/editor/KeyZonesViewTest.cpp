// The key-zone map over a sampler in this process: what X shows of it
// (exact: TESSEL_WRITE_REFERENCES=1 writes the pictures instead, look at them
// whole before committing), its geometry at odd sizes, the tool tips and keys,
// and gestures by injected input on the virtual clock where the program
// changes under them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/editor/KeyZonesView.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/PitchTable.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace {

using namespace plugintest;

constexpr int32_t kWidth = 756, kHeight = 380;

struct ZoneSpec
{
    const char* name;
    int32_t keyLow, keyHigh, velocityLow, velocityHigh;
    bool inFolder, muted, loaded, selected;
};

// Two overlapping in the program (the second with a velocity limit: crossed),
// a muted one with its name written down, an unloaded selected one, and a
// folder's zone under a program zone (that overlap is not marked), which is
// the edited zone.
const ZoneSpec kSix[] = {
    {"Piano C", 24, 35, 0, 127, false, false, true, true},
    {"Strings", 30, 41, 40, 100, false, false, true, false},
    {"Muted", 44, 45, 0, 127, false, true, true, false},
    {"Unloaded", 48, 52, 20, 80, false, false, false, true},
    {"Folder zone", 53, 58, 0, 127, true, false, true, false},
    {"Bass", 56, 60, 0, 60, false, false, true, false},
};

class KeyZonesWindow : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(skin.begin(512));
        sampler = new VstSamplerEdit(quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        program = sampler->getEditPatch() ? sampler->getEditPatch()->getProgramPatch() : nullptr;
        ASSERT_TRUE(program);
        controller->addIdleReceiver(&steps);
    }
    void TearDown() override
    {
        controller->removeIdleReceiver(&steps);
        if (window)
            window->close();
        pump();
        if (sampler) {
            sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
            delete sampler;
        }
        skin.end();
        ControllerFixture::TearDown();
    }
    void open(int32_t width = kWidth, int32_t height = kHeight, bool overview = false)
    {
        window = new UWindow(URect(0, 0, width, height), 0, FString("keyzones"));
        frame = new CFrame(CRect(0, 0, width, height));
        view = new KeyZonesView(CRect(0, 0, width, height), nullptr, sampler, overview);
        frame->addView(view);
        window->addView(frame);
        ASSERT_TRUE(window->show());
        pump();
    }
    VstSample* addZone(const ZoneSpec& z, VstSamplerPatch* patch)
    {
        VstSample* zone = patch->getPool()->newSample(patch);
        zone->setName(z.name);
        zone->setKeyRange(z.keyLow, z.keyHigh);
        zone->rootKey = z.keyLow;
        zone->velocityLow = z.velocityLow;
        zone->velocityHigh = z.velocityHigh;
        zone->mute = z.muted ? 1 : 0;
        zone->loaded = z.loaded ? 1 : 0;
        zone->setSelected(z.selected);
        EXPECT_TRUE(patch->addSample(zone));
        return zone;
    }
    void addSix()
    {
        VstSamplerPatch* folder = program->addFolder();
        VstSample* last = nullptr;
        for (const ZoneSpec& z : kSix)
            last = addZone(z, z.inFolder ? folder : program);
        kSixVelocityLimit(program->getSample(1));
        sampler->setEditSample(last);
    }
    static void kSixVelocityLimit(VstSample* zone)
    {
        zone->velocityFadeLow = 50;
        zone->velocityFadeHigh = 90;
    }
    void area(double x, double zoomX, double zoomY = 1.0, double y = 1.0)
    {
        CViewArea a;
        a.x = x;
        a.y = y;
        a.zoomX = zoomX;
        a.zoomY = zoomY;
        view->setViewArea(a);
    }
    void idle()
    {
        FMessage m("Idle");
        frame->notify(m);
        pump();
    }
    platform::Bitmap shot()
    {
        view->invalidate();
        return xscreenshot::shown(window->getHandle(), {0, 0, view->width(), view->height()}, [this] { idle(); });
    }
    void matchExactly(const platform::Bitmap& image, const char* name)
    {
        editortest::matchReferenceExactly(image, testsupport::sourcePath("tests/fixtures/tessel-skin") + "/" + name);
    }
    platform::IPoint screen(int32_t x, int32_t y) { return platform::clientToScreen(window->getHandle(), {x, y}); }
    // A press at (x, y) with the step running at each idle pass of the view's loop, then the release.
    void press(int32_t x, int32_t y, std::function<void()> step)
    {
        editortest::injectedPress(window->getHandle(), steps, x, y, std::move(step), [this] { pump(); });
    }
    static void release() { platform::injectKeyState(platform::VK_LBUTTON, false); }
    // A drag from (x, y) by dx, a pixel a pass, held for `hold` passes at the end, then the release.
    void drag(int32_t x, int32_t y, int32_t dx, const std::function<void(int32_t)>& during = {}, int32_t hold = 3)
    {
        int32_t pass = 0;
        press(x, y, [&] {
            ++pass;
            if (during)
                during(pass);
            if (pass <= std::abs(dx))
                platform::injectMouseMove(screen(x + (dx > 0 ? pass : -pass), y));
            else if (pass > std::abs(dx) + hold)
                release();
        });
    }

    testsupport::TempHome home;
    editortest::SkinnedViewSetup skin;
    VstSamplerEdit* sampler = nullptr;
    VstSamplerPatch* program = nullptr;
    UWindow* window = nullptr;
    CFrame* frame = nullptr;
    KeyZonesView* view = nullptr;
    editortest::Steps steps;
};

// The six zones at the three key scales with pattern fill, without it, and at
// velocity zoom 0, where every velocity has its row, label and tick.
TEST_F(KeyZonesWindow, ShowsTheProgramsZones)
{
    addSix();
    open();
    struct Case
    {
        double x, zoomX, zoomY;
        bool fill;
        const char* reference;
    };
    for (const Case& c : {Case{20.0 / 128, 0.9, 1.0, true, "keyzones-large.png"},
                          Case{12.0 / 128, 0.5, 1.0, true, "keyzones-medium.png"},
                          Case{0.0, 0.2, 1.0, true, "keyzones-small.png"},
                          Case{20.0 / 128, 0.9, 1.0, false, "keyzones-plain.png"},
                          Case{20.0 / 128, 0.9, 0.0, true, "keyzones-velocity-zoom-0.png"}}) {
        SCOPED_TRACE(c.reference);
        view->setPatternFill(c.fill);
        area(c.x, c.zoomX, c.zoomY);
        matchExactly(shot(), c.reference);
    }
    EXPECT_DOUBLE_EQ(view->getPixelsPerVelocity(), 25.0);
    EXPECT_EQ(view->getVelocityBase(), 0);
}

// The macro page's overview: every key across 340 pixels, every velocity over its height.
TEST_F(KeyZonesWindow, TheOverviewShowsTheWholeMap)
{
    addSix();
    open(340, 192, true);
    view->setMouseEnabled(false);
    area(0.0, 0.1135, 1.0, 0.0);
    EXPECT_EQ(view->firstKey, 0);
    EXPECT_DOUBLE_EQ(view->scale, 0.1135);
    EXPECT_EQ(view->getVelocityBase(), 0);
    matchExactly(shot(), "keyzones-overview.png");
}

// An overview with no height or no velocity zoom keeps a positive row height
// (no division by zero on the way to a velocity), and a map one pixel high draws.
TEST_F(KeyZonesWindow, EmptyAndFlatMapsKeepPositiveRows)
{
    addSix();
    for (const auto& [height, zoomY] : {std::pair{0, 1.0}, std::pair{1, 1.0}, std::pair{192, 0.0}, std::pair{1, 0.0}}) {
        SCOPED_TRACE(height);
        KeyZonesView overview(CRect(0, 0, 340, height), nullptr, sampler, true);
        CViewArea a;
        a.zoomX = 0.1135;
        a.y = 0.0;
        a.zoomY = zoomY;
        overview.setViewArea(a);
        EXPECT_GT(overview.getPixelsPerVelocity(), 0.0);
        EXPECT_GE(overview.getVelocityBase(), 0);
        EXPECT_LE(overview.getVelocityBase(), 128);
        EXPECT_GE(overview.velocityAtY(0), 0);
    }
    open(kWidth, 1);
    area(0.0, 0.5);
    shot();
}

// centerOnSample puts the zones' middle in the middle of the map.
TEST_F(KeyZonesWindow, CenteringScrollsToTheZones)
{
    ZoneSpec high{"High", 80, 90, 0, 127, false, false, true, false};
    VstSample* zone = addZone(high, program);
    open();
    area(0.0, 0.9); // about 32 keys from key 0
    ASSERT_EQ(view->firstKey, 0);
    const int32_t first = view->keyAtZoneX(0), last = view->keyAtZoneX(kWidth - 1);
    ASSERT_TRUE(view->centerOnSample(program, nullptr));
    EXPECT_EQ(view->firstKey, 85 - (last - first) / 2);
    area(0.0, 0.9);
    ASSERT_TRUE(view->centerOnSample(program, zone));
    EXPECT_EQ(view->firstKey, int32_t((85.0 - (last - first) * 0.5) + 0.5));
    EXPECT_LE(view->keyAtZoneX(0), 80);
    EXPECT_GE(view->keyAtZoneX(kWidth - 1), 90);
}

// A drag's undo copy is the view's until a later command takes another: only
// its own is discarded when the view goes.
TEST_F(KeyZonesWindow, RemovalDiscardsOnlyTheViewsOwnUndoCopy)
{
    ZoneSpec one{"One", 24, 35, 0, 127, false, false, true, false};
    addZone(one, program);
    VstSamplerClipboard* clipboard = sampler->getClipboard();
    for (bool laterCommand : {false, true}) {
        SCOPED_TRACE(laterCommand);
        open();
        area(0.0, 0.9);
        drag(int32_t(view->getZoneX(30)), 200, 60);
        ASSERT_TRUE(view->hasUndoCopy());
        ASSERT_EQ(clipboard->getUndoProgramNumber(), 0);
        const int32_t moved = program->getSample(0)->keyLow;
        ASSERT_GT(moved, 24);
        if (laterCommand)
            clipboard->takeUndoSnapshot(program); // what a menu command does
        window->close();
        window = nullptr;
        pump();
        if (laterCommand) {
            EXPECT_EQ(clipboard->getUndoProgramNumber(), 0) << "the command's Undo stays";
            EXPECT_TRUE(clipboard->undo());
            program = sampler->getProgramPatch(0);
            EXPECT_EQ(program->getSample(0)->keyLow, moved);
        } else {
            EXPECT_EQ(clipboard->getUndoProgramNumber(), -1) << "the view's own copy goes with it";
        }
    }
}

// A host's chunk load during the drag's idle replaces the program: the drag
// ends there and leaves the new program alone.
TEST_F(KeyZonesWindow, ADragEndsWhenItsProgramIsReplaced)
{
    ZoneSpec one{"One", 24, 35, 0, 127, false, false, true, false};
    addZone(one, program);
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    writeBytes(wave, sineWave(2000));
    std::vector<uint8_t> chunk = plainZoneChunk(wave, false);
    open();
    area(0.0, 0.9);
    drag(int32_t(view->getZoneX(30)), 200, 80, [&](int32_t pass) {
        if (pass == 20)
            ASSERT_EQ(sampler->dispatcher(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data(), 0), 1);
    });
    VstSamplerPatch* now = sampler->getEditPatch()->getProgramPatch();
    ASSERT_EQ(now->getSampleCount(), 1);
    EXPECT_EQ(now->getSample(0)->keyLow, 0) << "the loaded zone stays where its chunk put it";
    EXPECT_EQ(now->getSample(0)->keyHigh, 127);
    EXPECT_EQ(view->getDragState(), KeyZonesView::kIdle);
}

// The tool tips while moving and selecting, and over a zone at rest.
TEST_F(KeyZonesWindow, ToolTipsFollowTheGesture)
{
    ZoneSpec one{"One", 24, 35, 0, 127, false, false, true, false};
    addZone(one, program);
    open();
    area(0.0, 0.9);
    const UPoint over(int32_t(view->getZoneX(30)), 200);
    FString tip;
    view->getTooltip(tip, over);
    EXPECT_STREQ(tip.text(), "One [0.0dB-<C>]\nKey:[C  0-B 0] R:C  0 Vel.:[0-127]\nKey: F# 0 (30), Vel.:61");
    std::string moving;
    const int32_t octave = int32_t(view->getZoneX(42) - view->getZoneX(30));
    drag(
        over.x, over.y, octave,
        [&](int32_t pass) {
            if (pass == octave + 100) {
                FString text;
                view->getTooltip(text, over);
                moving = text.text();
            }
        },
        110);
    // From the start's key low to the zone's key low now, and the difference.
    const int32_t to = program->getSample(0)->keyLow;
    ASSERT_GT(to, 24);
    char name[16];
    getNoteName(to, name);
    EXPECT_EQ(moving, "Move Sample(s)\nFrom Key: C  0 (24), Vel.:0\nTo     Key: " + std::string(name) + " (" +
                          std::to_string(to) + "), Vel.: 0  (" + std::to_string(to - 24) + " 0)");
    std::string selecting;
    const int32_t empty = int32_t(view->getZoneX(5));
    int32_t pass = 0;
    press(empty, 300, [&] {
        ++pass;
        platform::injectMouseMove(screen(int32_t(view->getZoneX(8)), 250));
        FString text;
        view->getTooltip(text, over);
        selecting = text.text();
        if (pass > 20)
            release();
    });
    EXPECT_EQ(selecting, "Sample(s) Selection\nKey: [F -2 - G#-2] (5 - 8)\nVel.: [27 - 44]");
    view->getTooltip(tip, UPoint(-1, 10));
    EXPECT_STREQ(tip.text(), "") << "outside the view";
}

// Up and down step the edit zone through its patch with wrap; Shift keeps the selection.
TEST_F(KeyZonesWindow, UpAndDownStepTheEditZone)
{
    ZoneSpec a{"A", 24, 30, 0, 127, false, false, true, false}, b{"B", 31, 40, 0, 127, false, false, true, false},
        c{"C", 41, 50, 0, 127, false, false, true, false};
    VstSample* zones[3] = {addZone(a, program), addZone(b, program), addZone(c, program)};
    open();
    area(0.0, 0.5);
    struct Step
    {
        uint8_t key, modifier;
        int32_t edit;
        bool aSelected, bSelected, cSelected;
    };
    sampler->setEditSample(zones[0]);
    for (const Step& s : {Step{12, 0, 2, false, false, true}, Step{14, 0, 0, true, false, false},
                          Step{14, 1, 1, true, true, false}, Step{14, 1, 2, true, true, true},
                          Step{14, 0, 0, true, false, false}}) {
        VstKeyCode code{0, s.key, s.modifier};
        EXPECT_EQ(view->onKeyCode(code), 1);
        EXPECT_EQ(sampler->getEditSample(), zones[s.edit]);
        EXPECT_EQ(zones[0]->isSelected(), s.aSelected);
        EXPECT_EQ(zones[1]->isSelected(), s.bSelected);
        EXPECT_EQ(zones[2]->isSelected(), s.cSelected);
    }
    VstKeyCode other{0, 14, 8};
    EXPECT_EQ(view->onKeyCode(other), -1) << "Ctrl+Down is not the view's";
    // Left and right scroll one key; Ctrl with them the velocities.
    VstKeyCode right{0, 13, 0};
    EXPECT_EQ(view->onKeyCode(right), 1);
    EXPECT_EQ(view->firstKey, 1);
}

// Files dropped from the system land at the key under the drop.
TEST_F(KeyZonesWindow, DroppedFilesLandAtTheKey)
{
    const auto wave = std::filesystem::path(home.path()) / "drop.wav";
    writeBytes(wave, sineWave(2000));
    open();
    area(0.0, 0.5);
    std::string path = wave.string();
    char* paths[1] = {path.data()};
    EXPECT_TRUE(view->onDropFiles(paths, 1, 0, UPoint(int32_t(view->getZoneX(40)) + 2, 100)));
    ASSERT_EQ(program->getSampleCount(), 1);
    EXPECT_EQ(program->getSample(0)->keyLow, 40);
    view->setMouseEnabled(false);
    EXPECT_FALSE(view->onDropFiles(paths, 1, 0, UPoint(10, 10)));
}

} // namespace
