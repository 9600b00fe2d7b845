// The windows' system menu with its opacity levels, and their tooltips.

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"

#include "framework/gui/window/UController.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UToolTipCollection.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace {

// The base fixture supplies the controller, key() and pump() used below. Injected input waits in
// the queue until pump() runs, so the order of injections is the order in which the windows see
// them.
class WindowMenus : public controllertest::ControllerFixture
{
protected:
    // Alt is held around the Space so that the two arrive as Alt+Space, the key combination that
    // opens the active window's system menu. Keys sent afterwards go to the open menu.
    void openSystemMenu()
    {
        platform::injectKey(platform::VK_MENU, true);
        key(platform::VK_SPACE);
        platform::injectKey(platform::VK_MENU, false);
    }
    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans
    // the whole life of the controller.
    testsupport::TempHome home;
};

TEST_F(WindowMenus, OpacityLevelsOfTheSystemMenuSetTheOpacity)
{
    auto* w = new UWindow(URect(20, 40, 220, 140), UWindow::kTitle | UWindow::kMenu | UWindow::kTransparent,
                          FString("w"));
    w->show();
    platform::MenuHandle system = platform::getSystemMenu(w->getHandle());
    // The standard entries, a separator and the submenu.
    const int32_t count = platform::getMenuItemCount(system);
    platform::MenuItemInfo opacity;
    // The submenu is looked up as the last entry, count - 1, so the test does not depend on how
    // many standard entries stand before it.
    ASSERT_TRUE(platform::getMenuItemInfo(system, count - 1, opacity));
    EXPECT_EQ(opacity.text, "Opacity");
    ASSERT_EQ(platform::getMenuItemCount(opacity.subMenu), 10);
    platform::MenuItemInfo level;
    // Ten levels run from 100 % down in steps of ten, so index 9 is 10 %. The ids rise with the
    // index from 100, which makes this one 109.
    ASSERT_TRUE(platform::getMenuItemInfo(opacity.subMenu, 9, level));
    EXPECT_EQ(level.text, "10 %");
    EXPECT_EQ(level.id, 109u);

    openSystemMenu();
    key(platform::VK_UP); // the last entry: Opacity
    key(platform::VK_RIGHT);
    // Opening the submenu selects its first entry, 100 %. Five steps down pass 90, 80, 70 and 60
    // and stop at 50 %, the entry with index 5.
    for (int i = 0; i < 5; ++i)
        key(platform::VK_DOWN); // 100 % .. 50 %
    key(platform::VK_RETURN);
    pump();
    // The window's own value and the native window's opacity are kept separately, so both are
    // compared.
    EXPECT_FLOAT_EQ(w->getTransparency(), 0.5f);
    EXPECT_FLOAT_EQ(platform::getWindowOpacity(w->getHandle()), 0.5f);
    w->close();
}

TEST_F(WindowMenus, OnlyTransparentWindowsWithASystemMenuGetTheLevels)
{
    auto* plain = new UWindow(URect(20, 40, 220, 140), UWindow::kTitle | UWindow::kMenu, FString("plain"));
    plain->show();
    // The window has a system menu but not kTransparent. The call must report false and also leave
    // the menu alone, which the null submenu of the last entry shows.
    EXPECT_FALSE(plain->addOpacityMenu());
    platform::MenuHandle system = platform::getSystemMenu(plain->getHandle());
    platform::MenuItemInfo last;
    ASSERT_TRUE(platform::getMenuItemInfo(system, platform::getMenuItemCount(system) - 1, last));
    EXPECT_EQ(last.subMenu, nullptr);
    plain->close();
}

TEST_F(WindowMenus, AViewsTooltipShowsAfterTheRestOverItAndGoesWhenTheMouseLeaves)
{
    auto* w = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
    auto* knob = new UView(URect(50, 50, 90, 90), FString("knob"));
    w->addView(knob);
    w->show();
    pump();
    ASSERT_TRUE(w->addToolTip(knob, FString("Cutoff")));
    platform::ToolTipHandle tip = w->getToolTipControl();
    // The view's address serves as the tool's id in the native control, so a tool can be looked up
    // by its view.
    ASSERT_TRUE(platform::hasTool(tip, uintptr_t(knob)));

    // The point (60, 60) lies in the knob, which covers 50 to 90 both ways. The move only starts
    // the delay: no tip window may exist until the clock has been advanced.
    platform::injectMouseMove(platform::clientToScreen(w->getHandle(), {60, 60}));
    pump();
    EXPECT_EQ(platform::toolTipWindow(tip), nullptr);
    platform::advanceClock(platform::kToolTipInitialDelay);
    pump();
    ASSERT_NE(platform::toolTipWindow(tip), nullptr);
    platform::injectMouseMove(platform::clientToScreen(w->getHandle(), {150, 150}));
    pump();
    EXPECT_EQ(platform::toolTipWindow(tip), nullptr);

    // Switched off, the window shows no tip.
    w->activateToolTips(false);
    platform::injectMouseMove(platform::clientToScreen(w->getHandle(), {60, 60}));
    pump();
    // Twice the delay is let pass, so a missing tip cannot be one that is merely not due yet.
    platform::advanceClock(platform::kToolTipInitialDelay * 2);
    pump();
    EXPECT_EQ(platform::toolTipWindow(tip), nullptr);
    EXPECT_TRUE(w->removeToolTip(knob));
    EXPECT_FALSE(platform::hasTool(tip, uintptr_t(knob)));
    w->close();
}

} // namespace

namespace {

// A status line: records the views it is told of.
class StatusLine : public IToolTipDisplay
{
public:
    // Kept in order and with repeats, so a view announced twice without a change would show up as
    // an extra entry.
    std::vector<UView*> shown;
    int hidden = 0;
    void showToolTip(UView*, const UPoint&, UView* view) override { shown.push_back(view); }
    void hideToolTip() override { ++hidden; }
};

class TipView : public UView
{
public:
    TipView(const URect& r, const char* name, const char* tip) : UView(r, FString(name)) { setTooltip(FString(tip)); }
};

TEST_F(WindowMenus, TheTipFollowsTheFrontmostViewWithATipUnderTheMouse)
{
    // The collection is one shared instance that outlives the test. The status line is a local, so
    // it has to be removed again before the test ends, and changed options have to be put back for
    // later tests.
    UToolTipCollection& tips = UToolTipCollection::instance();
    StatusLine status;
    tips.addDisplay(&status);
    auto* w = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
    auto* panel = new TipView(URect(10, 10, 200, 150), "panel", "Panel");
    auto* knob = new TipView(URect(20, 20, 60, 60), "knob", "Cutoff\nHz");
    auto* plain = new UView(URect(100, 20, 140, 60), FString("plain"));
    panel->addView(knob);
    panel->addView(plain);
    w->addView(panel);
    w->show();
    pump();
    // The first pump delivers the move, the idle step then works out the view under the mouse, and
    // the second pump handles whatever that step has queued.
    auto moveTo = [&](int32_t x, int32_t y) {
        platform::injectMouseMove(platform::clientToScreen(w->getHandle(), {x, y}));
        pump();
        controller->onIdle(false); // mouse-over tracking runs when the queue is empty
        pump();
    };
    platform::ToolTipHandle control = w->getToolTipControl();

    moveTo(40, 40); // over the knob, inside the panel
    EXPECT_EQ(tips.getCurrentView(), knob);
    ASSERT_NE(w->findToolTip(knob), nullptr);
    EXPECT_STREQ(w->findToolTip(knob)->text(), "Cutoff,Hz") << "the native tip is one line";
    moveTo(45, 45); // same view, same text: nothing new
    EXPECT_EQ(status.shown, std::vector<UView*>{knob});
    platform::advanceClock(platform::kToolTipInitialDelay);
    pump();
    EXPECT_NE(platform::toolTipWindow(control), nullptr);

    moveTo(150, 100); // the panel's own tip
    EXPECT_EQ(tips.getCurrentView(), panel);
    // Only the current view keeps a native tip: moving on to the panel takes the knob's tip away
    // again.
    EXPECT_EQ(w->findToolTip(knob), nullptr);
    EXPECT_EQ(status.shown, (std::vector<UView*>{knob, panel}));
    moveTo(110, 40); // a view without a tip inside the panel: the panel's tip holds
    EXPECT_EQ(tips.getCurrentView(), panel);

    moveTo(250, 180); // nothing with a tip: the native tip goes, the status line keeps its view
    EXPECT_EQ(tips.getCurrentView(), nullptr);
    EXPECT_EQ(w->findToolTip(panel), nullptr);
    EXPECT_EQ(status.shown.size(), 2u);

    // Without native tips the displays are still told.
    tips.setOptions(UToolTipCollection::kTellDisplays);
    // The current view was null before this move, so reaching the knob is a change and the display
    // is told, although no native tip is made.
    moveTo(40, 40);
    EXPECT_EQ(w->findToolTip(knob), nullptr);
    EXPECT_EQ(status.shown.back(), knob);
    tips.setOptions(UToolTipCollection::kShowNative | UToolTipCollection::kTellDisplays);

    // A view that goes takes its tip with it.
    moveTo(150, 100);
    ASSERT_EQ(tips.getCurrentView(), panel);
    // Hiding the view must clear the current view and its native tool at once; no mouse move or
    // pump follows before the checks.
    panel->hide();
    EXPECT_EQ(tips.getCurrentView(), nullptr);
    EXPECT_FALSE(platform::hasTool(control, uintptr_t(panel)));
    tips.removeDisplay(&status);
    w->close();
}

// A view whose tip tells where in it the mouse is.
class Ruler : public UView
{
public:
    Ruler(const URect& r) : UView(r, FString("ruler")) { setTooltip(FString("ruler")); }
    // Replaces the fixed text with one made from the point, which comes in the view's own
    // coordinates: window x 30 over a ruler whose left edge is 10 gives "x=20".
    void getTooltip(FString& out, const UPoint& p) override { out.assign(("x=" + std::to_string(p.x)).c_str()); }
};

TEST_F(WindowMenus, AStatusLineShowsTheTipAndFollowsTheMouseWhileIdle)
{
    auto* w = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
    auto* ruler = new Ruler(URect(10, 10, 110, 30));
    auto* other = new TipView(URect(10, 50, 110, 70), "other", "Other");
    w->addView(ruler);
    w->addView(other);
    w->show();
    pump();
    auto* display = new UToolTipDisplay;
    // The display publishes its text as a parameter found by name; a name it does not know gives
    // null.
    auto* tip = static_cast<UStringValue*>(display->getParameter("tipValue"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(display->getParameter("other"), nullptr);
    auto moveTo = [&](int32_t x, int32_t y) {
        platform::injectMouseMove(platform::clientToScreen(w->getHandle(), {x, y}));
        pump();
        controller->onIdle(false);
        pump();
    };
    moveTo(30, 20);
    EXPECT_STREQ(tip->getString().text(), "x=20");
    // Within the same view the collection stays quiet; the display follows by itself.
    moveTo(60, 20);
    // Moving from 30 to 60 stays inside the ruler, so no new view is announced, yet the text has
    // to change to 60 - 10 = 50.
    EXPECT_EQ(display->getTrackedView(), ruler);
    EXPECT_STREQ(tip->getString().text(), "x=50");
    moveTo(30, 60);
    EXPECT_STREQ(tip->getString().text(), "Other");
    // The tracked view going empties the value.
    w->removeView(other);
    // removeView hands the view back to the caller, who must release it. The display must have
    // dropped its pointer by then.
    other->release();
    EXPECT_EQ(display->getTrackedView(), nullptr);
    EXPECT_STREQ(tip->getString().text(), "");

    // A display bound to another root ignores this window.
    UView elsewhere(URect(0, 0, 10, 10), FString("elsewhere"));
    // The filter view is a local, so the display is released before that view goes out of scope.
    // The ruler has a tip, but its root is the window and not this view, so nothing is tracked.
    display->setRootFilter(&elsewhere);
    moveTo(30, 20);
    EXPECT_EQ(display->getTrackedView(), nullptr);
    display->release();
    w->close();
}

} // namespace
