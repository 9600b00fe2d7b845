// Multi-pane and tab views: which pane shows, what the value says, what the
// panes are told, and Ctrl+Tab.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UMultiPane.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace multipanetest {

// Drives the multi-pane and tab views through the calls a window, a key press or a value would
// make, then compares what is shown, the active index, the attached value and the messages the
// panes received. Panes built here append one line per "SetActivePane" message to this shared
// list, which the fixture empties before a test and some tests empty again between steps. Views
// put into a window are closed with it at the end of a test; the others are released by the test
// itself. The last test draws real tabs and counts their dark pixels.
std::vector<std::string> told;

// Records the "SetActivePane" messages it receives.
class Pane : public UView
{
public:
    Pane(const char* name, const URect& r = URect(0, 0, 100, 60)) : UView(r, FString(name)) {}
    int32_t notify(FMessage& m) override
    {
        // The line is name, index and two optional marks. "P2 2 view" means the message carried
        // this pane as "View"; "P2 2 attach" means it carried "onAttach" and not the pane.
        if (m.isNamed("SetActivePane"))
            told.push_back(std::string(getName().text()) + " " + std::to_string(m.getIntAttribute("Index")) +
                           (m.hasAttribute("onAttach") ? " attach" : "") +
                           (m.getObjectAttribute("View") == this ? " view" : ""));
        return 0;
    }
};

// Sets up test mode, a controller and a default scheme, and takes them down in the reverse
// dependency order: the window closes while the controller and scheme it may use still exist.
class MultiPaneFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        controller = new UController(1);
        scheme = new UScheme();
        UScheme::setDefault(scheme);
        // The default keeps the scheme alive from here, so the raw pointer stays usable in the
        // tests until TearDown() sets the default to null.
        scheme->release();
        told.clear();
    }
    void TearDown() override
    {
        // Stays null in tests that never call openWindow(), so there is nothing to close for them.
        if (window)
            window->close();
        delete controller;
        UScheme::setDefault(nullptr);
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    UWindow* openWindow()
    {
        window = new UWindow(URect(20, 20, 420, 320), UWindow::kTitle, FString("panes"));
        window->show();
        return window;
    }
    // The caller gets the view's one reference and must release it or hand it to a window. The
    // panes' own references pass to the view, and count may be 5 at most because the name table
    // has five entries.
    static UMultiPane* withPanes(int32_t count, int32_t style = UPaneTabs::kTabsTop)
    {
        auto* view = new UMultiPane(URect(10, 10, 310, 210), style);
        static const char* names[] = {"P0", "P1", "P2", "P3", "P4"};
        for (int32_t i = 0; i < count; ++i)
            view->addView(new Pane(names[i]));
        return view;
    }
    // Ranges from 0 to maximum and belongs to the caller. Immediate notification makes a
    // setValue() reach the view before the next expectation runs; without it the checks could see
    // the old pane.
    static UIntValue* immediateValue(int32_t maximum)
    {
        auto* v = new UIntValue(0, maximum);
        v->setImmediateNotify(true);
        return v;
    }
    // Relies on the view holding just the shown pane as a subview, so the first subview is the
    // page. An empty view gives "", which lets EXPECT_STREQ compare it like a name.
    static const char* shownName(UView* view)
    {
        return view->getSubViews().empty() ? "" : view->getSubViews().front()->getName().text();
    }
    UController* controller = nullptr;
    UScheme* scheme = nullptr;
    UWindow* window = nullptr;
};

TEST_F(MultiPaneFixture, CtrlTabWalksThePanesInOrder)
{
    struct Case
    {
        int32_t panes, start;
        uint8_t modifiers;
        int32_t expected;
        bool handled;
    };
    const Case cases[] = {
        {3, 0, 4, 1, true},  {3, 1, 4, 2, true},  {3, 2, 4, 0, true},  // Ctrl+Tab wraps forward
        {3, 0, 5, 2, true},  {3, 2, 5, 1, true},                       // Ctrl+Shift+Tab goes back
        {1, 0, 4, 0, true},  {1, 0, 5, 0, true},                       // one pane stays
        {3, 0, 0, 0, false}, {3, 0, 1, 0, false},                      // Tab without Ctrl is not ours
        {0, -1, 4, -1, false}, {0, -1, 5, -1, false},                  // no pane: nothing happens
    };
    for (const Case& c : cases) {
        UMultiPane* view = withPanes(c.panes);
        // Starts with the range 0 to 1 although some cases have three panes; attaching it must
        // widen the range, or index 2 could not be stored.
        UIntValue* value = immediateValue(1);
        view->setValue(value);
        // A start of -1 stands for a view without panes, which is left as it was created and must
        // still report -1 after the key.
        if (c.start >= 0)
            view->setActivePane(c.start);
        // With three panes starting at 2, modifiers 4 step to 3, which wraps to 0; starting at 0,
        // modifiers 5 step to -1, which wraps to 2.
        EXPECT_EQ(view->onKeyDown(UKeyCode(0, 2, c.modifiers)), c.handled) << c.panes << " panes from " << c.start;
        EXPECT_EQ(view->getActivePane(), c.expected) << c.panes << " panes from " << c.start;
        if (c.panes > 0) {
            EXPECT_EQ(value->getValue(), c.expected);
            EXPECT_EQ(view->getSubViews().size(), 1u);
            EXPECT_EQ(view->getSubViews().front(), view->getPane(c.expected));
        } else {
            EXPECT_TRUE(view->getSubViews().empty());
        }
        view->release();
        value->release();
    }
}

// Runs changes from both ends, the value and the view, and checks that the other end follows and
// that a pane hears of it just once. The steps build on each other, so their order matters.
TEST_F(MultiPaneFixture, PaneAndValueMoveTogether)
{
    UMultiPane* view = withPanes(3);
    EXPECT_STREQ(shownName(view), "P0") << "the first pane added shows";
    EXPECT_EQ(told, std::vector<std::string>{"P0 0 view"});
    told.clear();

    UIntValue* value = immediateValue(1);
    view->setValue(value);
    // Made with maximum 1, but three panes have the indices 0 to 2.
    EXPECT_EQ(value->getMax(), 2) << "the range grows to the last pane";
    EXPECT_EQ(value->getValue(), 0);

    struct Step
    {
        const char* what;
        int32_t argument;
        const char* shown;
        int32_t active, valueAfter;
        std::vector<std::string> messages;
    };
    // In the "set" 7 step the value is already at its maximum of 2, so it keeps 2 while the view
    // reports 7. The following "value" 0 step is then a real change from 2 and brings P0 back.
    const std::vector<Step> steps = {
        {"value", 1, "P1", 1, 1, {"P1 1 view"}},
        {"value", 1, "P1", 1, 1, {}}, // no change, nothing told
        {"set", 2, "P2", 2, 2, {"P2 2 view"}},
        {"set", 7, "", 7, 2, {}}, // no pane there: the view is empty; the value keeps to its range
        {"value", 0, "P0", 0, 0, {"P0 0 view"}},
        {"add", 0, "P0", 0, 0, {}}, // a later pane does not take over
    };
    for (const Step& s : steps) {
        // Leaves in the list just the messages this one step causes.
        told.clear();
        if (std::string(s.what) == "value")
            value->setValue(s.argument);
        else if (std::string(s.what) == "set")
            view->setActivePane(s.argument);
        else
            view->addView(new Pane("P3"));
        EXPECT_STREQ(shownName(view), s.shown) << s.what << " " << s.argument;
        EXPECT_EQ(view->getActivePane(), s.active) << s.what << " " << s.argument;
        EXPECT_EQ(value->getValue(), s.valueAfter) << s.what << " " << s.argument;
        EXPECT_EQ(told, s.messages) << s.what << " " << s.argument;
    }
    // The fourth pane, added by the last step, raises the maximum from 2 to 3 although it is not
    // shown.
    EXPECT_EQ(value->getMax(), 3);
    view->release();
    value->release();
}

TEST_F(MultiPaneFixture, RemovingTheShownPaneShowsTheFirstAndHandsTheReferenceBack)
{
    UMultiPane* view = withPanes(3);
    view->setActivePane(1);
    UView* p1 = view->getPane(1);
    // A second reference lets the test look at the pane after the removal and count what is left.
    p1->addRef();
    EXPECT_TRUE(view->removeView(p1));
    EXPECT_EQ(view->countPanes(), 2);
    EXPECT_STREQ(shownName(view), "P0");
    EXPECT_EQ(p1->getParent(), nullptr);
    // Two references remain after the removal, the test's own and the one the view held; dropping
    // one leaves 1, and the next line drops the last.
    EXPECT_EQ(p1->release(), 1u) << "the caller got the pane's reference back";
    p1->release();

    // A pane that is not shown leaves without changing the page.
    UView* p2 = view->getPane(1);
    EXPECT_TRUE(view->removeView(p2));
    EXPECT_STREQ(shownName(view), "P0");
    p2->release();
    // Removing a pane the view does not hold fails and takes no reference, so the new pane is
    // still the test's to release.
    EXPECT_FALSE(view->removeView(p2 = new Pane("stranger")));
    p2->release();

    // Without a value an index with no pane behind it empties the view and is kept.
    view->setActivePane(5);
    EXPECT_TRUE(view->getSubViews().empty());
    EXPECT_EQ(view->getActivePane(), 5);
    view->release();
}

// The test's extra references keep the panes alive past both views, so their final counts can be
// read.
TEST_F(MultiPaneFixture, DestructionReleasesEveryPaneOnce)
{
    UMultiPane* view = withPanes(3);
    view->setActivePane(2);
    std::vector<UView*> panes{view->getPane(0), view->getPane(1), view->getPane(2)};
    for (UView* p : panes)
        p->addRef();
    auto* copy = static_cast<UMultiPane*>(view->clone());
    EXPECT_EQ(copy->countPanes(), 3);
    EXPECT_EQ(copy->getActivePane(), 2);
    view->release();
    copy->release();
    for (UView* p : panes) {
        EXPECT_EQ(p->getParent(), nullptr);
        // A result of 0 shows the test held the last reference: a reference kept by either view
        // would leave 1 or more.
        EXPECT_EQ(p->release(), 0u) << p->getName().text();
    }
}

// With kRespectValue the order of calls decides: adding panes and attaching the value select
// nothing, and entering the window makes the view read the value and show that pane.
TEST_F(MultiPaneFixture, TheValueChoosesThePaneWhenAttachedWithRespectValue)
{
    openWindow();
    UMultiPane* view = withPanes(3, UPaneTabs::kTabsTop | UPaneTabs::kRespectValue);
    EXPECT_TRUE(view->getSubViews().empty()) << "with respectValue adding chooses nothing";
    UIntValue* value = immediateValue(3);
    value->setValue(2);
    view->setValue(value);
    EXPECT_EQ(value->getValue(), 2) << "no pane chosen yet: the value stays";
    told.clear();
    window->addView(view);
    EXPECT_STREQ(shownName(view), "P2");
    // Two messages arrive in this order: the choice, which names the pane as its view, then the
    // attach notice, which does not.
    EXPECT_EQ(told, (std::vector<std::string>{"P2 2 view", "P2 2 attach"}));
    value->release();
}

TEST_F(MultiPaneFixture, TabsShareTheWidthWhenTheyDoNotFit)
{
    openWindow();
    // Measured in bold because the expected width must hold the label of a selected tab.
    UFont bold = scheme->getFont(10);
    bold.addStyle(UFont::kBold);
    struct Case
    {
        std::vector<const char*> names;
        int32_t width, fixed;
        int32_t expected; // -1: the widest name + 18
    };
    // Five long names in 200 pixels share the width, 200 / 5 = 40 each. The fixed 80 is kept
    // although five tabs then need 400, and empty names give 0 rather than the 18 pixels of
    // padding.
    const Case cases[] = {
        {{"Oscillators", "Envelopes", "Filter"}, 300, 0, -1},
        {{"Oscillators", "Envelopes", "Filter", "Modulation", "Effects"}, 200, 0, 40},
        {{"Oscillators", "Envelopes", "Filter", "Modulation", "Effects"}, 200, 80, 80}, // fixed even when too wide
        {{"", ""}, 200, 0, 0},
    };
    for (const Case& c : cases) {
        auto* view = new UMultiPane(URect(0, 0, c.width, 100), UPaneTabs::kTabsTop | UPaneTabs::kHideFrame);
        if (c.fixed)
            view->setTabWidth(c.fixed);
        int32_t widest = 0;
        for (const char* n : c.names) {
            view->addView(new Pane(n));
            widest = std::max(widest, UOffscreen::measureStringWidth(bold, n));
        }
        window->addView(view);
        const int32_t expected = c.expected >= 0 ? c.expected : widest + 18;
        EXPECT_EQ(view->getTabWidth(), expected) << c.names.size() << " names, width " << c.width;
        URect tab;
        view->getTabRect(1, tab);
        // Tabs stand side by side without a gap: at width 40 the second one spans 40 to 80.
        EXPECT_EQ(tab, URect(expected, 0, 2 * expected, scheme->getMetric(12)));
        // Taking the view out hands its reference back, so it is released here and the next case
        // starts with an empty window.
        window->removeView(view);
        view->release();
    }
}

TEST_F(MultiPaneFixture, ClicksOnTabsSwitchUnlessTheValueIsDisabled)
{
    openWindow();
    auto* view = new UMultiPane(URect(10, 10, 310, 210), UPaneTabs::kTabsBottom);
    for (const char* n : {"Alpha", "Beta", "Gamma"})
        view->addView(new Pane(n));
    window->addView(view);
    UIntValue* value = immediateValue(2);
    view->setValue(value);
    URect tab;
    view->getTabRect(2, tab);
    EXPECT_EQ(tab.bottom, 200) << "a bottom row sits on the lower edge";
    EXPECT_EQ(view->getClientRect(), URect(0, 0, 300, 200 - scheme->getMetric(12)));
    // One pixel inside the third tab, in the view's own coordinates. The tab row lies outside the
    // client rectangle, so the clicks go to onFrameMouseDown().
    const UPoint inThird(tab.left + 1, tab.top + 1);
    value->setEnabled(false);
    EXPECT_TRUE(view->onFrameMouseDown(inThird, 1)) << "taken";
    EXPECT_EQ(view->getActivePane(), 0) << "but nothing changes";
    value->setEnabled(true);
    EXPECT_TRUE(view->onFrameMouseDown(inThird, 1));
    EXPECT_EQ(view->getActivePane(), 2);
    EXPECT_EQ(value->getValue(), 2);
    EXPECT_FALSE(view->onFrameMouseDown(UPoint(tab.right + 2, tab.top + 1), 1)) << "beside the tabs";
    value->release();
}

// Unlike the multi-pane view, this one shows no page: it uses the panes for their names and count,
// and keeps the value and the active index in step.
TEST_F(MultiPaneFixture, TabViewKeepsOnlyAnIndex)
{
    openWindow();
    auto* tabs = new UTabView(URect(0, 0, 300, 30), UPaneTabs::kHideFrame);
    UIntValue* value = immediateValue(0);
    tabs->setValue(value);
    std::vector<UView*> panes;
    for (const char* n : {"One", "Two", "Three"}) {
        panes.push_back(new Pane(n));
        tabs->addView(panes.back());
    }
    EXPECT_EQ(value->getMax(), 2);
    EXPECT_TRUE(tabs->getSubViews().empty()) << "the panes are only names";
    tabs->setActivePane(2);
    EXPECT_EQ(value->getValue(), 2);
    tabs->addView(new Pane("Four"));
    EXPECT_EQ(tabs->getActivePane(), 0) << "each pane added selects the first again";
    window->addView(tabs);
    URect tab;
    tabs->getTabRect(1, tab);
    EXPECT_TRUE(tabs->onMouseDown(UPoint(tab.left + 1, 5)));
    EXPECT_EQ(value->getValue(), 1);
    // Index 3 fits since the fourth pane was added; the value began with a maximum of 0.
    value->setValue(3);
    EXPECT_EQ(tabs->getActivePane(), 3);
    EXPECT_TRUE(told.empty()) << "no pane is told anything";
    value->release();
}

TEST_F(MultiPaneFixture, AutoSizeCountsTheTabRowAcrossAndThePanesDown)
{
    openWindow();
    auto* view = new UMultiPane(URect(0, 0, 100, 100), UPaneTabs::kTabsTop);
    view->setTabWidth(60);
    view->addView(new Pane("A", URect(0, 0, 50, 40)));
    // Sits at (10, 10) and is 80 by 60, so its far edges at 90 and 70 are what the size must
    // cover.
    view->addView(new Pane("B", URect(10, 10, 90, 70)));
    window->addView(view);
    const int32_t th = scheme->getMetric(12);
    view->autoSize(5, 5);
    // Across: 2 tabs of 60 beat the panes' 90; down: the panes' 70 plus the tab row.
    EXPECT_EQ(view->getSize(), URect(0, 0, 120 + 5, th + 70 + 5));
    view->setSkipResize(true);
    view->autoSize(0, 0);
    // Now the tabs' 120 and pane B no longer count: the shown pane A is 50 by 40, and the tab row
    // is added to its height.
    EXPECT_EQ(view->getSize(), URect(0, 0, 50, th + 40)) << "the plain view fits its shown pane";
}

// The plain scheme's tab font names no face; the selected tab's label is bold.
class TabScreen : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // Needs the default scheme, so it follows the base SetUp().
        UScheme::getDefault()->loadSystemColors();
    }
    void TearDown() override
    {
        if (window)
            window->close();
        // Processes what closing the window left pending while the base fixture is still up.
        pump();
        PlainSchemeFixture::TearDown();
    }
    UWindow* window = nullptr;
};

// Both tabs carry the same label, so a difference in ink comes from the weight of the font and not
// from the text.
TEST_F(TabScreen, TheSelectedTabIsDrawnBoldAsXShowsIt)
{
    window = new UWindow(URect(40, 40, 240, 120), 0, FString("tabs"));
    auto* view = new UMultiPane(URect(0, 0, 200, 80), UPaneTabs::kTabsTop);
    view->addView(new Pane("Same"));
    view->addView(new Pane("Same"));
    window->addView(view); // the window takes over the reference
    window->show();
    URect selected, other;
    view->getTabRect(0, selected);
    view->getTabRect(1, other);
    const platform::Bitmap px =
        xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, other.right + 2, other.bottom + 2}, [&] { pump(); });
    // Sampled just inside the frame, left of and above the label, with the top byte masked off to
    // leave the colour.
    const uint32_t face = px.at(selected.left + 3, selected.top + 3) & 0xFFFFFF;
    ASSERT_NO_FATAL_FAILURE(fieldtest::matchReferencePicture(px, "tabs.png", face));
    // The label's ink inside the tab's frame: count and span.
    struct Ink
    {
        // These starting values let the first dark pixel set both ends through min and max.
        int32_t count = 0, left = INT32_MAX, right = -1;
    };
    auto inkOf = [&](const URect& tab) {
        Ink ink;
        for (int32_t y = tab.top + 3; y < tab.bottom - 3; ++y)
            for (int32_t x = tab.left + 3; x < tab.right - 3; ++x)
                if ((px.at(x, y) & 0xFF00) < 0x8000) {
                    ++ink.count;
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                }
        return ink;
    };
    const Ink bold = inkOf(selected), plain = inkOf(other);
    ASSERT_GT(plain.count, 10) << "the other tab shows its label";
    // Bold must exceed the plain count by over a fifth: with 100 plain pixels it needs at least
    // 121.
    EXPECT_GT(bold.count, plain.count * 6 / 5) << "the selected label has heavier strokes";
    EXPECT_GT(bold.right - bold.left, plain.right - plain.left) << "and is wider";
}

} // namespace multipanetest
