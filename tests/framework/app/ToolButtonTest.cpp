// Tool buttons, the tool group and the tool popup with injected input: the
// option menu of the chosen tool, the popup's columns and place as X shows
// them, a right click whose release chooses the tool under the pointer, and
// the tool a click chooses when hidden tools come first.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TimerSteps.h"

#include "framework/app/GAction.h"
#include "framework/app/GEditController.h"
#include "framework/app/GEditFrame.h"
#include "framework/app/GPreference.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/GTool.h"
#include "framework/app/GToolButton.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/URadioGroup.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"

namespace toolbuttontest {

// Tools of classes of their own: the controller keeps one tool per class.
#define TOOL_CLASS(Name)                                                                                               \
    class Name : public GTool                                                                                          \
    {                                                                                                                  \
        CM_DECLARE_CLASS(Name, GTool)                                                                                  \
                                                                                                                       \
    public:                                                                                                            \
        Name() = default;                                                                                              \
        Name(const Name& other) = default;                                                                             \
        const char* getName() override { return #Name; }                                                               \
    };
// The macro makes getName() return the class name itself, so Tool0 answers "Tool0". There are ten
// classes because the largest popup case below asks for ten tools.
TOOL_CLASS(Tool0)
TOOL_CLASS(Tool1)
TOOL_CLASS(Tool2)
TOOL_CLASS(Tool3)
TOOL_CLASS(Tool4)
TOOL_CLASS(Tool5)
TOOL_CLASS(Tool6)
TOOL_CLASS(Tool7)
TOOL_CLASS(Tool8)
TOOL_CLASS(Tool9)
#undef TOOL_CLASS

GTool* makeTool(int32_t i)
{
    // Tool i is an instance of class Tool<i>, which lets a test check the chosen index and the
    // class name against each other. An index above 9 also gives a Tool9, so a unit of more than
    // ten tools would hold the same class twice. The caller gets a new object.
    switch (i) {
    case 0: return new Tool0;
    case 1: return new Tool1;
    case 2: return new Tool2;
    case 3: return new Tool3;
    case 4: return new Tool4;
    case 5: return new Tool5;
    case 6: return new Tool6;
    case 7: return new Tool7;
    case 8: return new Tool8;
    default: return new Tool9;
    }
}

// What the option menu's target hears.
class Listener : public CmObject
{
public:
    // The sender is stored as a bare pointer for comparison only; the listener takes no reference
    // to it.
    void update(CmObject* sender, int32_t code) override
    {
        heard.push_back(sender);
        codes.push_back(code);
    }
    std::vector<CmObject*> heard;
    std::vector<int32_t> codes;
};

// Only a tag and never defined: it gives this file its own instantiation of TimerSteps, with
// static steps and a static position that other users of the template don't share.
struct MenuSteps;
using Steps = testsupport::TimerSteps<MenuSteps>;

// The tracked menu's entries, "*" after a checked one.
std::vector<std::string> shownEntries()
{
    // With no menu being tracked the handle is null, the loop doesn't run and the result is empty,
    // so a menu that failed to open shows up as a mismatch and not as a crash.
    std::vector<std::string> out;
    platform::MenuHandle menu = platform::trackedMenu();
    for (int32_t i = 0; menu && i < platform::getMenuItemCount(menu); ++i) {
        platform::MenuItemInfo info;
        platform::getMenuItemInfo(menu, i, info);
        std::string text;
        // The text is rebuilt without its ampersands so that the expected lists can use the plain
        // option names: a checked "&Coarse" comes out as "Coarse*".
        for (char ch : info.text)
            if (ch != '&') // the access characters the menu gives its entries
                text += ch;
        out.push_back(text + ((info.state & platform::MFS_CHECKED) ? "*" : ""));
    }
    return out;
}

// Colours of the test skin's buttons as 0xRRGGBB: the light edge, the dark edge, the face of a
// button that is off and the face of one that is on. Screenshot pixels are masked with 0xFFFFFF
// before they are compared, which drops the top byte.
constexpr uint32_t kLight = 0xE0E0E8, kDark = 0x404050, kFace = 0xA0A0B0, kLit = 0xB0C8F0;

// Each test gets a freshly loaded test skin as the current wizard. TearDown undoes the steps of
// SetUp in reverse, with the base fixture last.
class ToolButtons : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // Saved before anything here can fail: TearDown also runs when the skin doesn't load, and
        // it then puts this pointer back.
        previousWizard = UIWizard::getCurrent();
        UIWizard::setCurrent(&wizard);
        const std::string path = testsupport::buildPath("tests/fixtures/test-skin/skin.xml");
        ASSERT_TRUE(wizard.loadSkinFromPath(FNPath(path.c_str(), kPathFile))) << wizard.getErrorText().text();
    }
    void TearDown() override
    {
        // The steps are static and outlive the test, while their lambdas capture the test's locals
        // by reference. Leftover steps have to go before another timer can run them.
        Steps::steps.clear();
        Steps::next = 0;
        // Closes what the test left open. Windows closed through closeWindow() are no longer in
        // the list, so none is closed twice.
        for (UWindow* w : windows)
            w->close();
        pump();
        // The flag is static and shared by every controller, so a test that switched it on would
        // change the right clicks of later tests.
        GEditController::setPopupToolboxOnRightClick(false);
        // The wizard is a member of the fixture and is destroyed after TearDown, so it must stop
        // being the current one here.
        UIWizard::setCurrent(previousWizard);
        PlainSchemeFixture::TearDown();
    }
    UWindow* openWindow(const URect& r)
    {
        // The window is made but not shown, so that the caller can add its views first. It is
        // remembered for TearDown.
        auto* w = new UWindow(r, 0, FString("tools"));
        windows.push_back(w);
        return w;
    }
    void closeWindow(UWindow* w)
    {
        // The window must come from openWindow() and still be in the list, as erasing the end
        // iterator is undefined. Tests with a local edit controller call this at their end,
        // because the controller is destroyed when the test body returns, before TearDown closes
        // the remaining windows.
        windows.erase(std::find(windows.begin(), windows.end(), w));
        w->close();
        pump();
    }
    // A unit with the tools, hidden where asked, added to the controller.
    GEditUnitController* addUnit(GEditController& edit, int32_t count, const std::vector<int32_t>& hidden = {})
    {
        // Callers use the returned unit without releasing it.
        auto* unit = new GEditUnitController;
        for (int32_t i = 0; i < count; ++i) {
            GTool* tool = makeTool(i);
            // A hidden tool is still added and keeps its index. The numbers in the list are tool
            // indexes, not positions among the visible tools.
            for (int32_t h : hidden)
                if (h == i)
                    tool->setFlags(GTool::kHidden);
            unit->addTool(tool);
        }
        edit.addUnit(unit);
        return unit;
    }
    static UPoint screenOf(UView* view, int32_t x, int32_t y)
    {
        // getScreenPosition() converts the point in place, from the view's coordinates to those of
        // the screen, which the injected input uses.
        UPoint p(x, y);
        view->getScreenPosition(p);
        return p;
    }
    void deliver()
    {
        // The order matters. The first pump handles the injected input, which may post messages;
        // the messenger then delivers them, and the second pump handles what they caused, such as
        // a popup closing. Without a messenger only the pumps remain.
        pump();
        if (FMessenger* messenger = FMessenger::getInstance())
            messenger->deliverMessages();
        pump();
    }
    // The tool popups on the desktop.
    static std::vector<GToolPopup*> popups()
    {
        // Without a controller or a desktop the plane is null and the list is empty. The pointers
        // are borrowed and go stale once the popup closes, so tests ask again after each delivery.
        std::vector<GToolPopup*> out;
        UController* c = UController::getInstance();
        if (UWindowPlane* plane = c && c->getDesktop() ? c->getDesktop()->getPlane(UDesktop::kPopupPlane) : nullptr)
            for (UView* v : plane->getSubViews())
                if (v->isTypeOf("GToolPopup"))
                    out.push_back(static_cast<GToolPopup*>(v));
        return out;
    }

    UIWizard wizard;
    UIWizard* previousWizard = nullptr;
    // The windows that are open or not yet shown, as bare pointers; an entry leaves the list just
    // before its window is closed by hand.
    std::vector<UWindow*> windows;
};

TEST_F(ToolButtons, TheOptionMenuMarksTheCurrentOptionAndChoosesAnother)
{
    UWindow* window = openWindow(URect(60, 60, 260, 200));
    auto* tool = new GTool;
    UBitmap* drawIcon = wizard.getBitmap("bmDrawIcon", 0);
    UBitmap* lineIcon = wizard.getBitmap("bmLineIcon", 0);
    tool->addOption("Fine", 10, drawIcon, nullptr);
    tool->addOption("Coarse", 20, lineIcon, nullptr);
    tool->addOption("Free", 30, nullptr, nullptr);
    // Done before the button is made, so that the button has to find the icon of an option other
    // than the first one.
    tool->setOption(20);
    tool->addRef(); // the button's
    auto* button = new GToolButton(URect(10, 10, 38, 34), wizard.getBitmap("bmOptionToolButton", 0), tool, 0);
    EXPECT_EQ(button->getIcon(), lineIcon) << "the current option's icon";
    Listener listener;
    button->setTarget(&listener, 3);
    window->addView(button);
    ASSERT_TRUE(window->show());
    pump();

    // The cases run in order and build on each other: the option goes from 20 to 10, stays 10,
    // becomes 30 and stays 30. Moving a case changes the marks the next one must see.
    struct Case
    {
        const char* what;
        // Runs as the second timer step, while the menu is open, and has to end the menu.
        std::function<void()> keys;
        // The entries before the keys arrive, so the mark is on the option that the previous case
        // left.
        std::vector<std::string> shown;
        int32_t option;
        // Whether the listener is told: choosing the option that is already current, or leaving
        // the menu with Escape, tells it nothing.
        bool told;
        UBitmap* icon;
    };
    // The menu opens with no entry selected, so the first Down lands on the first entry: one Down
    // and Return choose "Fine", three choose "Free".
    auto choose = [](int32_t downs) {
        return [downs] {
            for (int32_t i = 0; i < downs; ++i)
                platform::injectKey(platform::VK_DOWN, true), platform::injectKey(platform::VK_DOWN, false);
            platform::injectKey(platform::VK_RETURN, true);
            platform::injectKey(platform::VK_RETURN, false);
        };
    };
    const Case cases[] = {
        {"the first option", choose(1), {"Fine", "Coarse*", "Free"}, 10, true, drawIcon},
        {"the marked option", choose(1), {"Fine*", "Coarse", "Free"}, 10, false, drawIcon},
        // An option without an icon shows the tool's own (none here).
        {"the last option", choose(3), {"Fine*", "Coarse", "Free"}, 30, true, nullptr},
        {"dismissed",
         [] {
             platform::injectKey(platform::VK_ESCAPE, true);
             platform::injectKey(platform::VK_ESCAPE, false);
         },
         {"Fine", "Coarse", "Free*"}, 30, false, nullptr},
    };
    // The button is on: its tool is the chosen one.
    button->setIntValue(button->getMax());
    const UPoint at = screenOf(button, 5, 5);
    // The button's lower left corner on the screen, 24 pixels below its top. The menu's upper left
    // corner is expected exactly there.
    const UPoint below = screenOf(button, 0, button->getHeight());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listener.heard.clear();
        std::vector<std::string> seen;
        // A position the menu can't match by accident, so the checks below also fail if the first
        // step never ran.
        platform::IPoint menuAt{-1, -1};
        // Reading comes first, as the keys of the second step close the menu and there would be
        // nothing left to read.
        Steps::steps = {[&] {
                            seen = shownEntries();
                            const platform::IRect r = platform::getWindowRect(platform::trackedMenuWindow());
                            menuAt = {r.left, r.top};
                        },
                        c.keys};
        Steps::next = 0;
        // The timer must be running before the click: the keys that end the menu come from its
        // steps, and the test itself is still inside pump() while the menu is up.
        platform::setTimer(nullptr, 0, 10, &Steps::run);
        platform::injectMouseMove({at.x, at.y});
        platform::injectButton(1, true, {at.x, at.y});
        platform::injectButton(1, false, {at.x, at.y});
        pump();
        EXPECT_EQ(seen, c.shown);
        EXPECT_EQ(menuAt.x, below.x);
        EXPECT_EQ(menuAt.y, below.y);
        EXPECT_EQ(tool->getCurrentOption(), c.option);
        // Fatal, because the lines below read element 0. The exact size also catches a choice that
        // is told twice.
        ASSERT_EQ(listener.heard.size(), c.told ? 1u : 0u);
        if (c.told) {
            // The sender is the tool whose option changed, although the target was set on the
            // button.
            EXPECT_EQ(listener.heard[0], tool);
            EXPECT_EQ(listener.codes[0], 1);
        }
        EXPECT_EQ(button->getIcon(), c.icon);
        EXPECT_EQ(button->getIntValue(), button->getMax()) << "the button stays on";
    }

    // Off, the button only switches on.
    button->setIntValue(button->getMin());
    // The only step is a failure, so a menu opened by a click on a button that is off makes the
    // test fail.
    Steps::steps = {[&] { ADD_FAILURE() << "a menu opened"; }};
    Steps::next = 0;
    platform::setTimer(nullptr, 0, 10, &Steps::run);
    platform::injectButton(1, true, {at.x, at.y});
    platform::injectButton(1, false, {at.x, at.y});
    pump();
    EXPECT_EQ(button->getIntValue(), button->getMax());
    // The listener is a local, while the button lives until TearDown closes the window. The target
    // is cleared so that the button doesn't keep a pointer to a dead object.
    button->setTarget(nullptr, 0);
    // Gives up the reference from the creation of the tool; the one added for the button remains.
    tool->release();
}

TEST_F(ToolButtons, ThePopupHasAtLeastFourColumnsAndTwoRowsBeyondFourTools)
{
    struct Case
    {
        int32_t tools, columns, rows;
    };
    // Up to four tools make one row. Beyond that there are two rows, with four columns until the
    // tools need more: 8 fill 4 x 2, while 9 and 10 need 5 columns.
    for (const Case& c : {Case{3, 4, 1}, Case{4, 4, 1}, Case{5, 4, 2}, Case{8, 4, 2}, Case{9, 5, 2}, Case{10, 5, 2}}) {
        SCOPED_TRACE(c.tools);
        GEditController edit;
        addUnit(edit, c.tools);
        // The popup takes its place from the mouse when it is constructed, so the pointer is moved
        // first.
        platform::setCursorPos({400, 300});
        auto* popup = new GToolPopup(&edit, false);
        ASSERT_TRUE(popup->isVisible());
        pump();
        // The switch bitmap is 29 x 100: switches of 29 x 25 (a frame), placed
        // 28 x 24 apart, so neighbours share a pixel.
        ASSERT_EQ(int32_t(popup->getSubViews().size()), c.tools);
        // Unused columns add no width: three tools give 28 * 3 + 1 = 85 pixels, not the 113 of
        // four columns. Nine tools give 141 by 49. The extra pixel is the last button's own edge,
        // which no neighbour shares.
        EXPECT_EQ(popup->getWidth(), 28 * std::min(c.tools, c.columns) + 1) << "sized around its buttons";
        EXPECT_EQ(popup->getHeight(), 24 * c.rows + 1);
        for (int32_t j = 0; j < c.tools; ++j) {
            // Buttons fill a row before the next one starts. With four columns, button 5 is in
            // column 1 of row 1, at (28, 24), and covers (28, 24, 57, 49).
            const int32_t x = 28 * (j % c.columns), y = 24 * (j / c.columns);
            EXPECT_EQ(popup->getSubViews()[j]->getSize(), URect(x, y, x + 29, y + 25)) << j;
        }
        // Half a button left of and above the mouse.
        const platform::IRect frame = platform::getWindowRect(popup->getHandle());
        // 14 is half of the width 29, rounded down, and the same amount is used for the top, which
        // puts the popup at (386, 286).
        EXPECT_EQ(frame.left, 400 - 14);
        EXPECT_EQ(frame.top, 300 - 14);
        const platform::Bitmap shot = xscreenshot::shown(popup->getHandle(), [this] { pump(); });
        for (int32_t j = 0; j < c.tools; ++j) {
            const int32_t x = 28 * (j % c.columns), y = 24 * (j / c.columns);
            // Three pixels of each button: its upper left corner on the light edge, a point on the
            // face, and (27, 23) on the dark edge. The last one stays clear of column 28 and row
            // 24, which the next button overlaps.
            EXPECT_EQ(shot.at(x, y) & 0xFFFFFF, kLight) << j;
            EXPECT_EQ(shot.at(x + 5, y + 5) & 0xFFFFFF, kFace) << j;
            EXPECT_EQ(shot.at(x + 27, y + 23) & 0xFFFFFF, kDark) << j;
        }
        // The popup works on the controller, which is destroyed at the end of this round, so the
        // popup has to go first.
        popup->destroy();
        pump();
    }
}

TEST_F(ToolButtons, WithoutTheSwitchBitmapThePopupStaysEmptyAndHidden)
{
    GEditController edit;
    addUnit(edit, 3);
    // A wizard without a loaded skin has no switch bitmap to give, which is the situation tested
    // here.
    UIWizard bare;
    UIWizard::setCurrent(&bare);
    auto* popup = new GToolPopup(&edit, false);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(popup->getSubViews().empty());
    // An empty popup doesn't remove itself when it is made directly; the caller still has to
    // destroy it.
    popup->destroy();
    // The command does the same and leaves no popup behind.
    edit.openToolPopup(false);
    EXPECT_TRUE(popups().empty());
    // The bare wizard is a local, so the fixture's wizard has to be current again before the test
    // returns.
    UIWizard::setCurrent(&wizard);
}

TEST_F(ToolButtons, ARightClickReleaseChoosesTheToolUnderThePointer)
{
    GEditController edit;
    GEditUnitController* unit = addUnit(edit, 4);
    UWindow* window = openWindow(URect(100, 100, 400, 300));
    window->setController(edit.getIController());
    window->addView(new GEditFrame(URect(0, 0, 300, 200), unit));
    ASSERT_TRUE(window->show());
    pump();
    const UPoint at = screenOf(window, 100, 80);

    // Off: a plain right click leaves the tools alone; with Ctrl it opens the popup.
    platform::injectMouseMove({at.x, at.y});
    platform::injectButton(3, true, {at.x, at.y});
    pump();
    platform::injectButton(3, false, {at.x, at.y});
    pump();
    EXPECT_TRUE(popups().empty());

    struct Case
    {
        const char* what;
        bool preference;
        // 0 stands for no key.
        int32_t modifierKey;
    };
    // Either condition opens the popup by itself: Ctrl with the preference off, or the preference
    // with no key held.
    for (const Case& c : {Case{"Ctrl held, preference off", false, platform::VK_CONTROL},
                          Case{"plain, preference on", true, 0}}) {
        SCOPED_TRACE(c.what);
        GEditController::setPopupToolboxOnRightClick(c.preference);
        // Both cases end on tool 2. Starting each from tool 0 keeps the second from passing on the
        // first one's result.
        edit.setToolIndex(0);
        if (c.modifierKey)
            platform::injectKeyState(c.modifierKey, true);
        // Makes the controller take up the injected key state before the press. In the second
        // round it also drops the Ctrl that was let go after the first press.
        controller->updateModifiers();
        platform::injectMouseMove({at.x, at.y});
        platform::injectButton(3, true, {at.x, at.y});
        pump();
        // Ctrl matters only for the press. It is let go while the mouse button is still down, and
        // the popup has to stay open.
        if (c.modifierKey)
            platform::injectKeyState(c.modifierKey, false);
        ASSERT_EQ(popups().size(), 1u);
        EXPECT_TRUE(popups()[0]->isRightClick());
        // The popup lies half a button up and left of the press: the third
        // button's middle is two buttons to the right.
        const UPoint over(at.x + 56, at.y);
        platform::injectMouseMove({over.x, over.y});
        pump();
        platform::injectButton(3, false, {over.x, over.y});
        // The tool changes through a posted message, so a pump alone would not be enough here.
        deliver();
        EXPECT_TRUE(popups().empty()) << "the release closes the popup";
        EXPECT_EQ(edit.getToolIndexValue()->getValue(), 2);
        ASSERT_NE(unit->getTool(), nullptr);
        EXPECT_STREQ(unit->getTool()->getClassName(), "Tool2");
    }
    closeWindow(window);
}

TEST_F(ToolButtons, AHiddenToolBeforeTheClickedOneStillChoosesTheClickedTool)
{
    GEditController edit;
    GEditUnitController* unit = addUnit(edit, 4, {0, 2}); // visible: Tool1 and Tool3
    platform::setCursorPos({300, 300});
    auto* popup = new GToolPopup(&edit, false);
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->getSubViews().size(), 2u);
    pump();
    // The button counts only the visible tools, the index counts all of them: button 1 of the
    // popup is tool 3, and button 0 is tool 1.
    struct Case
    {
        int32_t button, index;
        const char* tool;
    };
    for (const Case& c : {Case{1, 3, "Tool3"}, Case{0, 1, "Tool1"}}) {
        SCOPED_TRACE(c.tool);
        // Null from the second round on, since the click of the round before closed the popup. The
        // first round uses the one constructed above, so both ways of opening are covered.
        if (!popup) {
            // Opened by the command this time.
            FMessage interpret("Interpret");
            interpret.setObjectAttribute("Action", new GAction("Tool", "Popup Tools"), true);
            EXPECT_EQ(edit.notify(interpret), 1);
            ASSERT_EQ(popups().size(), 1u);
            popup = popups()[0];
            // Opened by the command, the popup waits for an ordinary left click and not for the
            // release of a right button.
            EXPECT_FALSE(popup->isRightClick());
            ASSERT_EQ(popup->getSubViews().size(), 2u);
            pump();
        }
        const UPoint at = screenOf(popup->getSubViews()[c.button], 10, 10);
        platform::injectMouseMove({at.x, at.y});
        platform::injectButton(1, true, {at.x, at.y});
        pump();
        platform::injectButton(1, false, {at.x, at.y});
        deliver();
        // Delivery has closed the popup and the pointer is stale. Clearing it also makes the next
        // round open a new one.
        popup = nullptr;
        EXPECT_TRUE(popups().empty());
        EXPECT_EQ(edit.getToolIndexValue()->getValue(), c.index);
        ASSERT_NE(unit->getTool(), nullptr);
        EXPECT_STREQ(unit->getTool()->getClassName(), c.tool);
    }
}

TEST_F(ToolButtons, AChoicePostedToAControllerThatIsGoneIsDropped)
{
    // On the heap, unlike in the other tests, so that it can be freed while its message is still
    // waiting.
    auto* edit = new GEditController;
    addUnit(*edit, 3);
    platform::setCursorPos({300, 300});
    auto* popup = new GToolPopup(edit, false);
    ASSERT_TRUE(popup->isVisible());
    auto* button = static_cast<GToolButton*>(popup->getSubViews()[1]);
    button->getValue()->getIValue2()->setValue(button->getMax()); // a click's change: "Select Tool" is posted
    popup->destroy();
    // Fatal, because without a waiting message the rest of the test would prove nothing.
    ASSERT_TRUE(FMessenger::getInstance()->hasPostedMessages(edit));
    edit->release();
    deliver(); // would reach the freed controller
    // Getting here without a crash is the result; there is no value left to compare.
    SUCCEED();
}

TEST_F(ToolButtons, TheToolGroupPlacesVisibleButtonsInARowAndSelectsTheClickedTool)
{
    GEditController edit;
    GEditUnitController* unit = addUnit(edit, 3, {0});
    // An option gives tool 2 the button bitmap for tools with options, which is checked below.
    static_cast<GTool*>(unit->getTools().at(2))->addOption("Only", 5, nullptr, nullptr);
    // The skin's "toolGroup" view asks the controller.
    UView* content = wizard.createViewFromTemplate("TestToolGroup", edit.getIController(), nullptr);
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->getSubViews().size(), 1u);
    auto* group = dynamic_cast<URadioGroup*>(content->getSubViews()[0]);
    ASSERT_NE(group, nullptr);
    // The group uses the controller's own value object, not a copy, so a click on a button changes
    // the tool index itself.
    EXPECT_EQ(group->getValue(), edit.getToolIndexValue());
    // Unlike the popup, the group also makes a button for the hidden tool, empty and invisible.
    // That keeps the button's position equal to the tool's index.
    ASSERT_EQ(group->getSubViews().size(), 3u);
    EXPECT_EQ(group->getSubViews()[0]->getSize(), URect());
    EXPECT_FALSE(group->getSubViews()[0]->isVisible());
    EXPECT_EQ(group->getSubViews()[1]->getSize(), URect(0, 0, 28, 24));
    EXPECT_EQ(group->getSubViews()[2]->getSize(), URect(28, 0, 56, 24));
    // Two visible buttons of 28 x 24 make 56 x 24; from the origin (4, 8) that ends at (60, 32).
    EXPECT_EQ(group->getSize(), URect(4, 8, 60, 32)) << "sized around its buttons";
    EXPECT_EQ(static_cast<GToolButton*>(group->getSubViews()[2])->getBitmap(),
              wizard.getBitmap("bmOptionToolButton", 0));

    UWindow* window = openWindow(URect(100, 100, 300, 200));
    window->addView(content);
    ASSERT_TRUE(window->show());
    pump();
    const UPoint at = screenOf(group->getSubViews()[1], 10, 10);
    platform::injectMouseMove({at.x, at.y});
    platform::injectButton(1, true, {at.x, at.y});
    platform::injectButton(1, false, {at.x, at.y});
    deliver();
    EXPECT_EQ(edit.getToolIndexValue()->getValue(), 1);
    EXPECT_STREQ(unit->getTool()->getClassName(), "Tool1");
    // X shows the chosen button lit, the other one not.
    const platform::Bitmap shot = xscreenshot::shown(window->getHandle(), [this] { pump(); });
    // Both samples are 5 pixels inside a button, on its face. The group starts at (4, 8), and the
    // second visible button lies 28 further right.
    EXPECT_EQ(shot.at(4 + 5, 8 + 5) & 0xFFFFFF, kLit);
    EXPECT_EQ(shot.at(4 + 28 + 5, 8 + 5) & 0xFFFFFF, kFace);
    closeWindow(window); // the content view holds the controller's face
}

TEST(ToolPopupPreference, TheRightClickFlagIsABoolPreferenceUnderEditingTools)
{
    // Has to come before a manager is set: registering without one fails and reports it by
    // returning false.
    EXPECT_FALSE(GEditController::registerPopupToolboxPreference()) << "no preference manager";
    auto* manager = new GPreferenceManager;
    manager->setCommandsEnabled(false);
    GPreferenceManager::setApplicationManager(manager);
    ASSERT_TRUE(GEditController::registerPopupToolboxPreference());
    // The path of names under which the preference is filed, ended by a null pointer. The group
    // and key it is stored under are different strings, checked below.
    const char* entry[] = {"Editing", "Tools", "Popup Toolbox on right Click", nullptr};
    // The cast gives null both when the entry is missing and when it is another kind of
    // preference.
    auto* preference = dynamic_cast<GPrefBoolValue*>(manager->findPreference(entry));
    ASSERT_NE(preference, nullptr);
    EXPECT_STREQ(preference->getGroup().text(), "GEditor");
    EXPECT_STREQ(preference->getKey().text(), "Popup Toolbox");
    EXPECT_FALSE(GEditController::isPopupToolboxOnRightClick()) << "off by default";
    // Loading must carry the stored 1 into the controller's static flag; the flag is not touched
    // directly here.
    getDefaults("GEditor")->setInt("Popup Toolbox", 1);
    preference->loadDefaults();
    EXPECT_TRUE(GEditController::isPopupToolboxOnRightClick());
    // Now the other direction: the flag is changed behind the preference's back, and saving has to
    // pick up its present value. It also leaves the flag off for later tests.
    GEditController::setPopupToolboxOnRightClick(false);
    preference->saveDefaults();
    EXPECT_EQ(getDefaults("GEditor")->getInt("Popup Toolbox"), 0);
    // Cleared before the release, so that the application manager never points to a freed object.
    GPreferenceManager::setApplicationManager(nullptr);
    manager->release();
}

} // namespace toolbuttontest
