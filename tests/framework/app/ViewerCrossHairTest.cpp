// The viewers' cross-hair cursor as X shows it: shown by a cross-hair tool
// as the pointer enters, moved with it and dropped on exit or a tool change,
// followed by the edit unit's other viewer with a vertical line at the same
// screen x; a draw-tool gesture moving it through its hook; and a move
// repainting only the bands of the lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/app/ToolTestSupport.h"
#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/app/GEditController.h"
#include "framework/app/GManipulationHooks.h"
#include "framework/app/GSelectManipulator.h"
#include "framework/app/GTool.h"
#include "framework/app/UCrossHairCursor.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"

namespace viewercrosshairtest {

using toolsupport::ObjectViewer;

constexpr uint32_t kBackdrop = 0x808080, kMask = 0x40E0A0, kLine = 0x800020;
constexpr int32_t kWindowWidth = 300, kWindowHeight = 200;
// The two viewers of the unit, in window coordinates: the second lies 20 pixels further right.
const URect kFirst(10, 10, 130, 90), kSecond(30, 100, 150, 180);

// A grey area, so every pixel of the picture is known; counts its paints.
class Backdrop : public UView
{
public:
    explicit Backdrop(const URect& r) : UView(r, FString()) {}
    bool draw(const URect&) override
    {
        ++paints;
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(int32_t(kBackdrop))));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    int32_t paints = 0;
};

// Notes the areas it is asked to paint.
class PaintedViewer : public ObjectViewer
{
public:
    explicit PaintedViewer(const URect& r) : ObjectViewer(r)
    {
        addView(new Backdrop(URect(0, 0, r.getWidth(), r.getHeight())));
    }
    bool draw(const URect& update) override
    {
        painted.push_back(update);
        return ObjectViewer::draw(update);
    }
    std::vector<URect> painted;
};

struct Settings
{
    bool enabled;
    int32_t maskWidth, maskColor, lineColor, lineStyle;
    static Settings now()
    {
        return {isCrossHairCursorEnabled(), getCrossHairMaskWidth(), getCrossHairMaskColor(),
                getCrossHairLineColor(), getCrossHairLineStyle()};
    }
    void install() const
    {
        setCrossHairCursorEnabled(enabled);
        setCrossHairMaskWidth(maskWidth);
        setCrossHairMaskColor(maskColor);
        setCrossHairLineColor(lineColor);
        setCrossHairLineStyle(lineStyle);
    }
};

// A cursor as the drawing rules give it (solid lines), at (x, y) of the viewer at r.
struct Shown
{
    URect viewer;
    int32_t x, y;
    bool verticalOnly;
};

platform::Bitmap expectedPicture(const std::vector<Shown>& cursors, int32_t c)
{
    platform::Bitmap picture(kWindowWidth, kWindowHeight);
    for (int32_t row = 0; row < kWindowHeight; ++row)
        for (int32_t column = 0; column < kWindowWidth; ++column)
            picture.at(column, row) = kBackdrop;
    for (const Shown& s : cursors)
        for (int32_t row = s.viewer.top; row < s.viewer.bottom; ++row)
            for (int32_t column = s.viewer.left; column < s.viewer.right; ++column) {
                const int32_t x = column - s.viewer.left, y = row - s.viewer.top;
                uint32_t& pixel = picture.at(column, row);
                if (x > s.x - c && x < s.x + c)
                    pixel = kMask;
                if (!s.verticalOnly && x >= 1 && y > s.y - c && y < s.y + c)
                    pixel = kMask;
                if (x == s.x || (!s.verticalOnly && y == s.y))
                    pixel = kLine;
            }
    return picture;
}

std::string firstDifference(const platform::Bitmap& shown, const platform::Bitmap& expected)
{
    for (int32_t row = 0; row < expected.height(); ++row)
        for (int32_t column = 0; column < expected.width(); ++column)
            if ((shown.at(column, row) & 0xFFFFFF) != expected.at(column, row)) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d shown %06x expected %06x", column, row,
                              shown.at(column, row) & 0xFFFFFF, expected.at(column, row));
                return text;
            }
    return "";
}

class ViewerCrossHairs : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        saved = Settings::now();
        Settings{true, 2, int32_t(kMask), int32_t(kLine), 0}.install();
        window = new UWindow(URect(40, 40, 40 + kWindowWidth, 40 + kWindowHeight), 0, FString("viewers"));
        backdrop = new Backdrop(URect(0, 0, kWindowWidth, kWindowHeight));
        window->addView(backdrop);
        first = new PaintedViewer(kFirst);
        second = new PaintedViewer(kSecond);
        window->addView(first);
        window->addView(second);
        // Apart from both viewers: a move must never paint it.
        witness = new Backdrop(URect(170, 10, 290, 180));
        window->addView(witness);
        unit = new GEditUnitController;
        unit->addViewer(first);
        unit->addViewer(second);
        auto* tool = new GDrawTool;
        first->setTool(tool);
        tool->release();
        ASSERT_TRUE(window->show());
        pump();
    }
    void TearDown() override
    {
        window->close();
        pump();
        unit->release();
        saved.install();
        PlainSchemeFixture::TearDown();
    }
    // The controller finds the view under the pointer when it is idle.
    void pointTo(int32_t windowX, int32_t windowY)
    {
        UPoint p(windowX, windowY);
        backdrop->getScreenPosition(p);
        platform::injectMouseMove({p.x, p.y});
        pump();
        controller->onIdle(false);
    }
    platform::Bitmap shot() { return xscreenshot::shown(window->getHandle(), [this] { pump(); }); }

    Settings saved{};
    UWindow* window = nullptr;
    Backdrop* backdrop = nullptr;
    Backdrop* witness = nullptr;
    PaintedViewer* first = nullptr;
    PaintedViewer* second = nullptr;
    GEditUnitController* unit = nullptr;
};

TEST_F(ViewerCrossHairs, ShownAsThePointerEntersAndMovesAndDroppedOnExit)
{
    // Enter at the first viewer's (50, 40): the second one, 20 pixels further
    // right on screen, draws its vertical line at its own x 30.
    pointTo(kFirst.left + 50, kFirst.top + 40);
    ASSERT_NE(first->getCrossHairCursor(), nullptr);
    EXPECT_FALSE(first->getCrossHairCursor()->isVerticalOnly());
    ASSERT_NE(second->getCrossHairCursor(), nullptr);
    EXPECT_TRUE(second->getCrossHairCursor()->isVerticalOnly());
    EXPECT_EQ(firstDifference(shot(), expectedPicture({{kFirst, 50, 40, false}, {kSecond, 30, 40, true}}, 2)), "");

    // A move takes both along.
    pointTo(kFirst.left + 75, kFirst.top + 20);
    UPoint where;
    ASSERT_TRUE(second->getCrossHairPosition(where));
    EXPECT_EQ(where.x, 55);
    EXPECT_EQ(firstDifference(shot(), expectedPicture({{kFirst, 75, 20, false}, {kSecond, 55, 20, true}}, 2)), "");

    // Leaving the viewer drops both.
    pointTo(200, 50);
    EXPECT_EQ(first->getCrossHairCursor(), nullptr);
    EXPECT_EQ(second->getCrossHairCursor(), nullptr);
    EXPECT_EQ(firstDifference(shot(), expectedPicture({}, 2)), "");

    // Back in: a tool change drops them as well.
    pointTo(kFirst.left + 40, kFirst.top + 30);
    ASSERT_NE(second->getCrossHairCursor(), nullptr);
    auto* select = new GSelectTool;
    first->setTool(select);
    select->release();
    EXPECT_EQ(first->getCrossHairCursor(), nullptr);
    EXPECT_EQ(second->getCrossHairCursor(), nullptr);
    EXPECT_EQ(firstDifference(shot(), expectedPicture({}, 2)), "");
}

TEST_F(ViewerCrossHairs, OnlyACrossHairToolWithTheSettingOnShowsIt)
{
    enum Kind { kDraw, kSelect, kSelectCrossHair };
    struct Case
    {
        const char* name;
        bool enabled;
        Kind tool;
        bool shown;
    };
    const Case cases[] = {{"draw tool, on", true, kDraw, true},
                          {"draw tool, off", false, kDraw, false},
                          {"select tool without cross-hair, on", true, kSelect, false},
                          {"select tool with cross-hair, on", true, kSelectCrossHair, true}};
    for (const Case& c : cases) {
        pointTo(200, 50);
        setCrossHairCursorEnabled(c.enabled);
        GTool* tool = c.tool == kDraw ? static_cast<GTool*>(new GDrawTool)
                                      : new GSelectTool(nullptr, c.tool == kSelectCrossHair);
        first->setTool(tool);
        tool->release();
        pointTo(kFirst.left + 20, kFirst.top + 20);
        EXPECT_EQ(first->getCrossHairCursor() != nullptr, c.shown) << c.name;
        EXPECT_EQ(second->getCrossHairCursor() != nullptr, c.shown) << c.name;
    }
    // Only the outermost viewer shows one: a viewer inside shows nothing of its own.
    pointTo(200, 50);
    auto* inner = new ObjectViewer(URect(60, 10, 100, 50));
    first->addView(inner);
    inner->showCrossHair(UPoint(5, 5), nullptr, false);
    EXPECT_EQ(inner->getCrossHairCursor(), nullptr);
    EXPECT_EQ(first->getCrossHairCursor(), nullptr);
}

TEST_F(ViewerCrossHairs, ADrawToolGestureMovesItThroughItsHook)
{
    // The hook joins while the setting is on, for the draw tool and the size manipulator alike.
    GTool* draw = first->getTool();
    for (bool enabled : {false, true}) {
        setCrossHairCursorEnabled(enabled);
        GManipulator* m = draw->createManipulator(first, UPoint(5, 5));
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->countHooks(), enabled ? 1 : 0);
        if (enabled)
            EXPECT_TRUE(m->getHook(0)->isTypeOf("GCrossHairCursorManipHook"));
        m->release();
        auto* size = new GSizeManipulator(first, UPoint(5, 5), GSizeManipulator::kRight, URect(0, 0, 10, 10),
                                          URect(0, 0, 100, 80), nullptr);
        EXPECT_EQ(size->countHooks(), enabled ? 1 : 0);
        size->release();
    }

    // Press at (30, 30), drag to (80, 50), release; the cursor seen halfway.
    controllertest::IdleScript script;
    controller->addIdleHandler(&script);
    auto holdAt = [this](int32_t x, int32_t y) {
        UPoint p(x, y);
        first->getScreenPosition(p);
        platform::setCursorPos({p.x, p.y});
    };
    holdAt(30, 30);
    platform::injectKeyState(platform::VK_LBUTTON, true);
    controller->updateModifiers();
    UPoint during(-1, -1), secondDuring(-1, -1);
    platform::Bitmap picture(1, 1);
    const uint32_t now = platform::tickCount();
    script.steps = {{now + 30, [&] { holdAt(80, 50); }},
                    {now + 60,
                     [&] {
                         first->getCrossHairPosition(during);
                         second->getCrossHairPosition(secondDuring);
                         picture = xscreenshot::shown(window->getHandle());
                     }},
                    {now + 90, [] { platform::injectKeyState(platform::VK_LBUTTON, false); }}};
    first->trace.clear();
    first->onMouseDown(UPoint(30, 30));
    controller->removeIdleHandler(&script);
    EXPECT_EQ(first->trace.front(), "d1 30,30");
    EXPECT_EQ(during, UPoint(80, 50));
    EXPECT_EQ(secondDuring.x, 60) << "the unit's other viewer at the same screen x";
    EXPECT_EQ(firstDifference(picture, expectedPicture({{kFirst, 80, 50, false}, {kSecond, 60, 50, true}}, 2)), "");
    // The end of the gesture takes the cursors away.
    EXPECT_EQ(first->getCrossHairCursor(), nullptr);
    EXPECT_EQ(second->getCrossHairCursor(), nullptr);
    EXPECT_EQ(firstDifference(shot(), expectedPicture({}, 2)), "");
}

TEST_F(ViewerCrossHairs, AMoveRepaintsOnlyTheBands)
{
    pointTo(kFirst.left + 50, kFirst.top + 40);
    ASSERT_NE(first->getCrossHairCursor(), nullptr);
    pump();
    struct Case
    {
        const char* name;
        int32_t x, y;
        std::vector<URect> painted; // in the first viewer's coordinates
    };
    auto vertical = [](int32_t x) { return URect(x - 2, 0, x + 4, kFirst.getHeight()); };
    auto horizontal = [](int32_t y) { return URect(0, y - 2, kFirst.getWidth(), y + 4); };
    const Case cases[] = {
        {"horizontal", 70, 40, {vertical(50), vertical(70)}},
        {"vertical", 70, 25, {horizontal(40), horizontal(25)}},
        {"diagonal", 90, 60, {horizontal(25), vertical(70), horizontal(60), vertical(90)}},
    };
    for (const Case& c : cases) {
        first->painted.clear();
        second->painted.clear();
        const int32_t witnessPaints = witness->paints;
        first->updateCrossHair(UPoint(c.x, c.y), nullptr);
        EXPECT_EQ(first->painted, c.painted) << c.name;
        // Nothing else of the window is painted again: not a view apart from
        // the viewers, and of the second viewer only its line's old and new band.
        EXPECT_EQ(witness->paints, witnessPaints) << c.name;
        const size_t secondBands = c.x == 70 && c.y == 25 ? 0 : 2;
        EXPECT_EQ(second->painted.size(), secondBands) << c.name;
        for (const URect& r : second->painted)
            EXPECT_EQ(r.getWidth(), 6) << c.name;
        const int32_t secondX = c.x + kFirst.left - kSecond.left;
        const platform::Bitmap expected =
            expectedPicture({{kFirst, c.x, c.y, false}, {kSecond, secondX, c.y, true}}, 2);
        EXPECT_EQ(firstDifference(shot(), expected), "") << c.name;
    }
}

} // namespace viewercrosshairtest
