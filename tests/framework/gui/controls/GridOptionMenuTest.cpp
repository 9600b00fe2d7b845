// Option popups and the grid option menu: the cell layout in both
// orientations (a line of no cells holds one), presses that pick cells 3 and
// 19 by dragging and by a second click with injected input on the virtual
// clock, a release beside the cells, the grid kept on the screen, and what X
// shows of the open grid and of the control.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UGridOptionMenu.h"
#include "framework/gui/controls/UItemGridView.h"
#include "framework/gui/controls/UOptionPopup.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/TempHome.h"

namespace gridoptionmenutest {

using fieldtest::rgb;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr int16_t kPerLine = 16, kCells = 33, kCellW = 20, kCellH = 12;

// Every cell its own colour, so a cell drawn in the wrong place shows.
uint32_t cellColour(int32_t i) { return uint32_t((i * 37) & 0xFF) << 16 | uint32_t((i * 91) & 0xFF) << 8 | 0x80; }

// Cells filled with their colour inside a one-pixel ring: white, black while marked.
class SwatchGrid : public UItemGridView
{
public:
    SwatchGrid() : UItemGridView(kPerLine, kCells, kCellW, kCellH, 0) {}
    std::vector<std::pair<int32_t, bool>> drawn;
    void drawItem(int32_t index, bool highlighted) override
    {
        drawn.emplace_back(index, highlighted);
        UDrawPort port(this);
        URect r = getLayout().getItemRect(index);
        port.setBrush(UBrush(rgb(highlighted ? kBlack : kWhite)));
        port.fillRect(r);
        r.inset(1);
        port.setBrush(UBrush(rgb(cellColour(index))));
        port.fillRect(r);
    }
};

class CellValue : public UIntValue
{
public:
    void toString(FString& out) const override { out.assign(("Cell " + std::to_string(getValue())).c_str()); }
};

class TestPopup : public UOptionPopup
{
public:
    TestPopup(UValue* value) : UOptionPopup(URect(0, 0, 80, 20), 0, value, FString(), 0) {}
    int32_t opened = 0;
    bool answer = false;
    bool popup() override
    {
        ++opened;
        return answer;
    }
};

// Popups in another colour than the white that the grid's popup takes.
class GridScheme : public fieldtest::BoxScheme
{
public:
    GridScheme() { setEntryColor(findColorIndex("panelback"), rgb(0x808000)); }
};

using Steps = std::vector<std::pair<uint32_t, std::function<void()>>>;

class GridMenus : public ::testing::Test
{
protected:
    static constexpr int32_t W = 200, H = 90;

    void SetUp() override
    {
        platform::setTestMode(true);
        scheme = new GridScheme;
        UScheme::setDefault(scheme);
        UScheme::setCurrent(scheme);
        controller = new UController(1);
        controller->addIdleHandler(&script);
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        if (window)
            window->close();
        pump();
        delete controller;
        platform::resetWindowSystem();
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        scheme->release();
        platform::setTestMode(false);
    }
    void pump()
    {
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    // A window at that screen place holding a grid menu at (10, 10, 110, 30) on cell 5.
    UGridOptionMenu* open(int32_t x, int32_t y)
    {
        window = new UWindow(URect(x, y, x + W, y + H), UWindow::kTitle, FString("grid menus"));
        window->setBackgroundColor(UBrush(rgb(fieldtest::kBack)));
        grid = new SwatchGrid;
        auto* value = new CellValue;
        value->setTarget(&target, 7, false);
        menu = new UGridOptionMenu(URect(10, 10, 110, 30), FString(), grid, value);
        value->setValue(5);
        value->release();
        window->addView(menu);
        window->show();
        pump();
        return menu;
    }
    // Presses the control at its middle (and lets go at once for a click);
    // the steps run that many milliseconds after the press, inside the grid's loop.
    void press(bool click, Steps later)
    {
        UPoint at(50, 10);
        menu->getScreenPosition(at);
        platform::setCursorPos({at.x, at.y});
        platform::injectMouseMove({at.x, at.y});
        platform::injectButton(1, true, {at.x, at.y});
        if (click)
            platform::injectButton(1, false, {at.x, at.y});
        const uint32_t now = platform::tickCount();
        for (auto& step : later)
            step.first += now;
        script.steps = std::move(later);
        grid->drawn.clear();
        target.reported.clear();
        pump();
        script.steps.clear();
        valuetest::flushChanges();
        pump();
    }
    // The mouse to the middle of a cell of the open grid.
    std::function<void()> toCell(int32_t i)
    {
        return [this, i] {
            const URect r = grid->getLayout().getItemRect(i);
            UPoint p((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            grid->getScreenPosition(p);
            platform::setCursorPos({p.x, p.y});
            platform::injectMouseMove({p.x, p.y});
        };
    }
    static std::function<void()> button(bool down)
    {
        return [down] { platform::injectButton(1, down, platform::getCursorPos()); };
    }
    // Where the open grid's client area lies on the screen.
    platform::IPoint gridOrigin() const
    {
        UWindow* popup = grid->getWindow();
        return popup && popup->getHandle() ? platform::clientToScreen(popup->getHandle(), {0, 0})
                                           : platform::IPoint{-1, -1};
    }
    bool markedLast(int32_t cell) const { return !grid->drawn.empty() && grid->drawn.back() == std::make_pair(cell, true); }

    testsupport::TempHome home;
    GridScheme* scheme = nullptr;
    UController* controller = nullptr;
    controllertest::IdleScript script;
    valuetest::RecordingTarget target;
    UWindow* window = nullptr;
    SwatchGrid* grid = nullptr;
    UGridOptionMenu* menu = nullptr;
};

TEST(GridLayout, CellsRunAlongRowsOrDownColumns)
{
    struct Case
    {
        const char* what;
        int16_t perLine, count, orientation;
        int32_t index;
        URect cell;
        URect bounds;
    };
    for (const Case& c : std::vector<Case>{
             {"rows: cell 5 starts the second row", 4, 8, 0, 5, URect(20, 10, 40, 20), URect(0, 0, 80, 20)},
             {"rows: cell 6", 4, 8, 0, 6, URect(40, 10, 60, 20), URect(0, 0, 80, 20)},
             {"columns: cell 5 in the second column", 4, 8, 1, 5, URect(20, 10, 40, 20), URect(0, 0, 40, 40)},
             {"columns: cell 6", 4, 8, 1, 6, URect(20, 20, 40, 30), URect(0, 0, 40, 40)},
             {"rows: a short last row", 4, 6, 0, 5, URect(20, 10, 40, 20), URect(0, 0, 80, 20)},
             {"no cells: no bounds", 4, 0, 0, 0, URect(0, 0, 20, 10), URect()},
             {"rows of no cells hold one each", 0, 3, 0, 2, URect(0, 20, 20, 30), URect(0, 0, 20, 30)},
             {"columns of no cells hold one each", 0, 3, 1, 2, URect(40, 0, 60, 10), URect(0, 0, 60, 10)},
         }) {
        const UGridLayout layout(c.perLine, c.count, 20, 10, c.orientation);
        EXPECT_EQ(layout.getItemRect(c.index), c.cell) << c.what;
        EXPECT_EQ(layout.getBounds(), c.bounds) << c.what;
    }
}

TEST(GridLayout, TheGridViewCoversItsCells)
{
    auto* grid = new SwatchGrid;
    EXPECT_EQ(grid->getSize(), URect(0, 0, kPerLine * kCellW, 3 * kCellH));
    EXPECT_STREQ(grid->getClassName(), "UView");
    grid->release();
}

TEST_F(GridMenus, AnOptionPopupOpensOnlyOverAnEnabledValue)
{
    struct Case
    {
        const char* what;
        bool enabled, answer;
        int32_t opened;
        bool handled;
    };
    for (const Case& c : std::vector<Case>{{"enabled: the popup's answer", true, false, 1, false},
                                           {"enabled, taken", true, true, 1, true},
                                           {"disabled: taken, nothing opens", false, false, 0, true}}) {
        auto* value = new UIntValue(0, 3);
        value->setEnabled(c.enabled);
        auto* popup = new TestPopup(value);
        popup->answer = c.answer;
        EXPECT_EQ(popup->onMouseDown(UPoint(5, 5)), c.handled) << c.what;
        EXPECT_EQ(popup->opened, c.opened) << c.what;
        popup->release();
        value->release();
    }
    // A press beside the box (on the title or border) opens the popup as a click on it does.
    auto* enabled = new UIntValue(0, 3);
    auto* titled = new TestPopup(enabled);
    EXPECT_TRUE(titled->onFrameMouseDown(UPoint(-20, 5), 0));
    EXPECT_EQ(titled->opened, 1);
    titled->release();
    enabled->release();
    auto* popup = new TestPopup(nullptr);
    EXPECT_STREQ(popup->getClassName(), "UOptionPopup");
    EXPECT_TRUE(popup->isTypeOf("UOptionPopup") && popup->isTypeOf("UOptionMenu") && popup->isTypeOf("UView"));
    EXPECT_STREQ(popup->getClassRecord()->getName(), "UOptionPopup");
    popup->release();
}

TEST_F(GridMenus, TheValueRangesOverTheCells)
{
    open(40, 40);
    EXPECT_STREQ(menu->getClassName(), "UOptionMenu");
    EXPECT_EQ(menu->getValue()->getMin(), 0);
    EXPECT_EQ(menu->getValue()->getMax(), kCells - 1);
    // The option menu's keys and wheel step within the cells.
    EXPECT_TRUE(menu->onKeyDown(UKeyCode(0, 9, 0))); // End
    EXPECT_EQ(menu->getValue()->getValue(), kCells - 1);
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", -1);
    EXPECT_EQ(menu->notify(wheel), 1);
    EXPECT_EQ(menu->getValue()->getValue(), kCells - 1);
    wheel.setIntAttribute("Distance", 2);
    menu->notify(wheel);
    EXPECT_EQ(menu->getValue()->getValue(), kCells - 2);
}

TEST_F(GridMenus, DraggingToCell3PicksItAndXShowsItMarked)
{
    open(40, 40);
    platform::Bitmap shown;
    platform::IPoint origin{};
    press(false, {{120, toCell(3)},
                  {160,
                   [&] {
                       origin = gridOrigin();
                       if (UWindow* popup = grid->getWindow())
                           shown = xscreenshot::shown(popup->getHandle(),
                                                      platform::IRect{0, 0, kPerLine * kCellW, 3 * kCellH});
                   }},
                  {180, button(false)}});
    EXPECT_EQ(menu->getValue()->getValue(), 3);
    EXPECT_EQ(target.reported, std::vector<int32_t>{3}) << "the target hears the choice once";
    EXPECT_EQ(grid->getWindow(), nullptr) << "the popup is gone";

    // The grid opens 18 pixels below the control's top-left corner.
    UPoint expected(0, UGridOptionMenu::kGridOffset);
    menu->getScreenPosition(expected);
    EXPECT_EQ(origin.x, expected.x);
    EXPECT_EQ(origin.y, expected.y);
    // Every cell drawn plain first, in order, then cell 3 marked.
    ASSERT_GE(grid->drawn.size(), size_t(kCells));
    for (int32_t i = 0; i < kCells; ++i)
        EXPECT_EQ(grid->drawn[i], std::make_pair(i, false));
    EXPECT_TRUE(markedLast(3));

    // What X showed: each cell's colour in its ring, black only around cell 3,
    // and the popup's white where the last row has no cells.
    ASSERT_EQ(shown.width(), kPerLine * kCellW);
    for (int32_t i = 0; i < kCells; ++i) {
        const URect r = grid->getLayout().getItemRect(i);
        const uint32_t ring = i == 3 ? kBlack : kWhite;
        EXPECT_EQ(shown.at(r.left, r.top) & 0xFFFFFF, ring) << "ring of cell " << i;
        EXPECT_EQ(shown.at(r.right - 1, r.bottom - 1) & 0xFFFFFF, ring) << "ring of cell " << i;
        EXPECT_EQ(shown.at(r.left + 1, r.top + 1) & 0xFFFFFF, cellColour(i)) << "cell " << i;
        EXPECT_EQ(shown.at(r.right - 2, r.bottom - 2) & 0xFFFFFF, cellColour(i)) << "cell " << i;
    }
    for (int32_t x = kCellW; x < kPerLine * kCellW; x += 7)
        EXPECT_EQ(shown.at(x, 2 * kCellH + 5) & 0xFFFFFF, kWhite) << "background at " << x;

    // The closed control as X shows it, with its new text.
    const platform::Bitmap control =
        xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, 120, 40}, [this] { pump(); });
    fieldtest::matchReferencePicture(control, "gridoptionmenu.png");
}

TEST_F(GridMenus, AClickOpensTheGridAndASecondClickOnCell19PicksIt)
{
    open(40, 40);
    press(true, {{120, toCell(19)}, {160, button(true)}});
    EXPECT_EQ(menu->getValue()->getValue(), 19);
    EXPECT_EQ(target.reported, std::vector<int32_t>{19});
    EXPECT_TRUE(markedLast(19));
    platform::injectButton(1, false, platform::getCursorPos());
    pump();
}

TEST_F(GridMenus, LettingGoBesideTheCellsChangesNothing)
{
    open(40, 40);
    // Over cell 32, then beyond the end of the last row.
    press(false, {{120, toCell(32)},
                  {140,
                   [this] {
                       UPoint p(5 * kCellW, 2 * kCellH + 5);
                       grid->getScreenPosition(p);
                       platform::setCursorPos({p.x, p.y});
                   }},
                  {180, button(false)}});
    EXPECT_EQ(menu->getValue()->getValue(), 5);
    EXPECT_TRUE(target.reported.empty());
    ASSERT_GE(grid->drawn.size(), size_t(2));
    EXPECT_EQ(grid->drawn.back(), std::make_pair(32, false)) << "the mark goes with the mouse";
}

TEST_F(GridMenus, AGridAtTheScreensRightEdgeOpensMovedLeft)
{
    URect screen = UDesktop::getInstance()->getScreenRect();
    open(screen.right - W - 10, 40);
    platform::IPoint origin{};
    press(false, {{120, [&] { origin = gridOrigin(); }}, {140, button(false)}});
    UPoint corner(0, UGridOptionMenu::kGridOffset);
    menu->getScreenPosition(corner);
    ASSERT_GT(corner.x + kPerLine * kCellW, screen.right) << "the grid would stick out";
    EXPECT_EQ(origin.x, screen.right - kPerLine * kCellW);
    EXPECT_EQ(origin.y, corner.y);
    EXPECT_EQ(menu->getValue()->getValue(), 5);
}

} // namespace gridoptionmenutest
