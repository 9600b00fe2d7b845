// Extended custom views of the test skin: items whose conditions name other
// items, item and variant values that act one message later, the window
// position kept with the setup, grouped columns that share their room, and
// the splitter between two sizable members.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UWindowController.h"
#include "framework/gui/skin/UCustomGroupView.h"
#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/skin/UExtCustomViewSettings.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/gui/skin/TestSkinFixture.h"

namespace extcustomviewtest {

// Drives custom views through the settings object behind them. The fixture's open() builds a view
// from a skin template, puts it in a window and remembers the custom view and its extended
// settings; item(), value() and hidden() then work on those settings. Changes made through a value
// are posted, so tests look once before deliver() and once after it. Stored defaults outlive a
// window, which is why they are cleared around each test. The last test opens no window and
// registers item commands with a fake command manager instead.
class Owner : public IController
{
public:
    // Answers null for each name, so the values the tests find come from the settings' controller
    // face and not from the owner.
    UValue* getParameter(const char*) override { return nullptr; }
};

class ExtCustomViews : public testskin::TestSkinFixture
{
protected:
    void SetUp() override
    {
        TestSkinFixture::SetUp();
        clearStored();
    }
    void TearDown() override
    {
        // The window has to close before the defaults are cleared: the position test finds a
        // stored entry after closing, and an entry written that late would otherwise be left for
        // the next test.
        closeWindow();
        clearStored();
        TestSkinFixture::TearDown();
    }
    static void clearStored()
    {
        // Covers the three names listed here. The floating window keeps its place under a longer
        // key of its own, which its test removes itself.
        if (FDefaultPool* pool = getDefaultPool())
            for (const char* name : {"TestExtended", "TestGroups", "TestSplit"})
                pool->removeDefaults(name);
    }
    // Answers null when the template gives no content or the content holds no custom view; in the
    // second case the window is open all the same. A window already open must be closed first,
    // because its pointer is overwritten here.
    UCustomView* open(const char* templateName, const URect& frame = URect(20, 40, 220, 200))
    {
        UView* content = wizard.createViewFromTemplate(templateName, &owner, nullptr);
        if (!content)
            return nullptr;
        window = new UWindow(frame, UWindow::kTitle, FString("custom"));
        window->addView(content);
        window->show();
        pump();
        CmLinkedList found;
        content->collectViewsOfClass(UCustomView::kClassName, &found, true);
        view = found.count() ? static_cast<UCustomView*>(found.at(0)) : nullptr;
        // Stays null when the view's settings are not extended ones. That does not make open()
        // fail, so the first test asserts on settings separately.
        settings = view ? cmCast<UExtCustomViewSettings>(view->getSettings()) : nullptr;
        return view;
    }
    // Does nothing without a window, so TearDown() may follow a test that has closed its own. Only
    // window is reset: view and settings keep their old values until the next open() and must not
    // be used in between.
    void closeWindow()
    {
        if (window) {
            window->close();
            pump();
            window = nullptr;
        }
    }
    // Uses settings unchecked, so a successful open() has to come first.
    UExtCustomSettingsItem* item(const char* name) { return settings->extItem(settings->findItem(name)); }
    // Items and variants are asked for in the same way, by the prefix and the name: value("ExtA")
    // gives an item's value, value("CustomWide") a variant's.
    UValue* value(const char* name)
    {
        return settings->getControllerFace()->getParameter(
            (std::string(UExtCustomViewSettings::kVisiblePrefix) + name).c_str());
    }
    // Names come in the order of getItems(), which the expected lists must follow. The test is the
    // hidden flag, not whether the item has a view.
    std::vector<std::string> hidden()
    {
        std::vector<std::string> out;
        for (UCustomSettingsItem* each : settings->getItems())
            if (each->isHidden())
                out.push_back(each->getName().text());
        return out;
    }
    // Delivers posted messages without running the whole pump, so a test can compare the state
    // just before and just after.
    static void deliver() { FMessenger::getInstance()->deliverMessages(); }

    Owner owner;
    UWindow* window = nullptr;
    UCustomView* view = nullptr;
    UExtCustomViewSettings* settings = nullptr;
};

TEST_F(ExtCustomViews, HidingAnItemHidesTheItemsWhoseConditionsNameIt)
{
    ASSERT_NE(open("TestExtendedView"), nullptr);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(hidden().empty());
    EXPECT_TRUE(settings->getControllerFace()->checkCondition("ExtA"));
    settings->setItemVisible(item("ExtA"), false);
    EXPECT_EQ(hidden(), (std::vector<std::string>{"ExtA", "ExtB", "ExtC"}));
    EXPECT_FALSE(settings->getControllerFace()->checkCondition("ExtA"));
    // A hidden item has no view, so a view pointer fetched earlier must not be used after hiding.
    EXPECT_EQ(item("ExtB")->getView(), nullptr);

    // Shown again, A alone comes back; B's condition holds again.
    settings->setItemVisible(item("ExtA"), true);
    EXPECT_EQ(hidden(), (std::vector<std::string>{"ExtB", "ExtC"}));
    // Available and hidden are separate states: both items are hidden here, but B could be shown
    // again while C's condition still fails.
    EXPECT_TRUE(settings->isItemAvailable(item("ExtB")));
    EXPECT_FALSE(settings->isItemAvailable(item("ExtC")));
}

// An item's value is 1 while it is shown and 0 while it is hidden. Setting it changes no view at
// once; the change is posted and happens on delivery.
TEST_F(ExtCustomViews, ItemValuesActOneMessageLater)
{
    ASSERT_NE(open("TestExtendedView"), nullptr);
    UValue* a = value("ExtA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getValue(), 1);
    EXPECT_EQ(value("NoSuchItem"), nullptr);

    a->setValueNotify(0, true);
    EXPECT_TRUE(hidden().empty()) << "the control finishes before the views change";
    deliver();
    EXPECT_EQ(hidden(), (std::vector<std::string>{"ExtA", "ExtB", "ExtC"}));
    // Nobody set B's value. It follows the item, which was hidden along with A.
    EXPECT_EQ(value("ExtB")->getValue(), 0);

    // Switched on while its condition fails, C stays hidden; its value stays on until the next update.
    UValue* c = value("ExtC");
    c->setValueNotify(1, true);
    deliver();
    EXPECT_TRUE(item("ExtC")->isHidden());
    EXPECT_EQ(c->getValue(), 1);
}

// Variant values behave like a set of radio buttons: switching one on makes its variant current
// and the other value reads 0.
TEST_F(ExtCustomViews, VariantValuesPostTheSwitchAndStayOn)
{
    ASSERT_NE(open("TestExtendedView"), nullptr);
    UValue* one = value("CustomWide");
    UValue* two = value("CustomTall");
    ASSERT_NE(two, nullptr);
    two->setValueNotify(1, true);
    // No variant is current yet, which reads as -1, and the switch is still waiting in the
    // messenger. After delivery the index is 1, the second variant counted from 0.
    EXPECT_EQ(settings->getCurrentVariant(), -1);
    deliver();
    EXPECT_EQ(settings->getCurrentVariant(), 1);
    EXPECT_EQ(two->getValue(), 1);
    EXPECT_EQ(one->getValue(), 0);
    // The current variant cannot be switched off.
    two->setValueNotify(0, true);
    // The value is back at 1 before anything is delivered, so the refusal happens at once. The
    // delivery that follows shows that no switch was left waiting either.
    EXPECT_EQ(two->getValue(), 1);
    deliver();
    EXPECT_EQ(settings->getCurrentVariant(), 1);
}

TEST_F(ExtCustomViews, TheWindowPositionIsStoredAndAPositionOffEveryMonitorComesBack)
{
    ASSERT_NE(open("TestExtendedView", URect(70, 90, 270, 250)), nullptr);
    closeWindow();
    // The entry exists although the test saved nothing itself: opening and closing the window was
    // enough.
    auto* stored = cmCast<UPoint>(getDefaultPool()->getObject("TestExtended", UExtCustomViewSettings::kWindowPosKey));
    ASSERT_NE(stored, nullptr);
    // A copy is kept because the pool's object may be replaced when the next window stores its own
    // position.
    const UPoint kept = *stored;

    // The window built again elsewhere goes back where it was.
    ASSERT_NE(open("TestExtendedView", URect(10, 10, 210, 170)), nullptr);
    // The second window was opened at another place, so matching the stored corner shows that the
    // restore moved it.
    settings->restoreSetup();
    EXPECT_EQ(window->getSize().left, kept.x);
    EXPECT_EQ(window->getSize().top, kept.y);
    closeWindow();

    getDefaultPool()->setObject("TestExtended", UExtCustomViewSettings::kWindowPosKey, new UPoint(-50000, 90000));
    ASSERT_NE(open("TestExtendedView"), nullptr);
    settings->restoreSetup();
    URect screen;
    UDesktop::getInstance()->getMonitorRect(0, screen, false);
    // Only the top left corner is checked, so this does not promise that the whole window fits on
    // the monitor.
    EXPECT_TRUE(screen.contains(UPoint(window->getSize().left, window->getSize().top)))
        << window->getSize().left << "," << window->getSize().top;
}

// The group is 80 high: 20 for the top, 40 for the middle and 20 for the bottom. The sizable
// middle absorbs what a hidden neighbour frees, so the group's height stays put while the members'
// heights change.
TEST_F(ExtCustomViews, ASizableMiddleTakesAndGivesBackTheRoomOfItsNeighbour)
{
    ASSERT_NE(open("TestGroupsView"), nullptr);
    UView* top = item("GroupTop")->getView();
    UView* middle = item("GroupMiddle")->getView();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(middle, nullptr);
    UView* group = middle->getParent();
    ASSERT_NE(cmCast<UCustomGroupView>(group), nullptr);
    EXPECT_EQ(group->getHeight(), 80);
    EXPECT_EQ(middle->getHeight(), 40);

    settings->setItemVisible(item("GroupTop"), false);
    // 40 of its own and the top's 20 make 60, and the middle moves up to 0.
    EXPECT_EQ(middle->getHeight(), 60) << "the middle takes the top's room";
    EXPECT_EQ(middle->getSize().top, 0);
    EXPECT_EQ(group->getHeight(), 80);

    settings->setItemVisible(item("GroupTop"), true);
    EXPECT_EQ(middle->getHeight(), 40) << "and gives it back";
    // The view is fetched again because hiding dropped the one that top points to. The middle was
    // never hidden, so its pointer still holds.
    EXPECT_EQ(item("GroupTop")->getView()->getSize().top, 0);
    EXPECT_EQ(middle->getSize().top, 20);
    EXPECT_EQ(group->getHeight(), 80);

    // Hiding the bottom, which nobody shares, shrinks the group.
    settings->setItemVisible(item("GroupBottom"), false);
    // The bottom's 20 pixels go the same way as the top's did: 40 + 20 = 60, with the group still
    // at 80.
    EXPECT_EQ(middle->getHeight(), 60) << "the sizable middle takes it first";
    EXPECT_EQ(group->getHeight(), 80);
}

// Both members start 40 high with the border at 40. A drag of 25 leaves the second 40 - 25 = 15. A
// drag of 45 would leave -5, so it stops at 10, while the first grows to 40 + 45 = 85.
TEST_F(ExtCustomViews, TheSplitterStopsAMemberAtItsMinimum)
{
    ASSERT_NE(open("TestSplitView"), nullptr);
    UView* one = item("SplitOne")->getView();
    UView* two = item("SplitTwo")->getView();
    ASSERT_NE(two, nullptr);
    auto* group = cmCast<UCustomGroupView>(one->getParent());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(two->getSize().top, 40);

    // Pressed on the border, dragged 25 then 45 pixels down.
    UPoint border(30, 40);
    // The border is given in the group's coordinates but the cursor is set in screen coordinates,
    // so a second point is converted in place and the first kept for onMouseDown().
    UPoint screen = border;
    group->getScreenPosition(screen);
    platform::setCursorPos({screen.x, screen.y});
    platform::injectKeyState(platform::VK_LBUTTON, true);
    const uint32_t now = platform::tickCount();
    std::vector<int32_t> heights;
    // The steps must be in place before onMouseDown(), because the drag is followed inside that
    // call. Each move is followed 20 ticks later by a step that reads the height, and the last
    // step lets the button go to end the drag.
    script.steps = {
        {now + 20, [&] { platform::setCursorPos({screen.x, screen.y + 25}); }},
        {now + 40, [&] { heights.push_back(two->getHeight()); }},
        {now + 60, [&] { platform::setCursorPos({screen.x, screen.y + 45}); }},
        {now + 80, [&] { heights.push_back(two->getHeight()); }},
        {now + 100, [] { platform::injectKeyState(platform::VK_LBUTTON, false); }},
    };
    EXPECT_TRUE(group->onMouseDown(border));
    // The steps hold references to locals of this test, so they are dropped before those go out of
    // scope.
    script.steps.clear();
    EXPECT_EQ(heights, (std::vector<int32_t>{15, 10})) << "the second half stops at its minimum";
    EXPECT_EQ(one->getHeight(), 85) << "the first still follows the mouse";
}

// Sizable members stuck to the right and bottom edges leave the group
// unbounded, and the window may be maximised; one fixed member bounds it.
TEST_F(ExtCustomViews, OnlyUnboundedGroupsLetTheWindowMaximise)
{
    // The expected flag serves two checks: whether the group is unbounded both to the right and to
    // the bottom, and whether the window has its maximise style. A limit in one direction is
    // enough to make the first one false.
    struct Case
    {
        const char* templateName;
        bool maximizable;
    };
    for (const Case& c : {Case{"TestRowMaxView", true}, Case{"TestRowFixedView", false}}) {
        SCOPED_TRACE(c.templateName);
        ASSERT_NE(open(c.templateName), nullptr);
        auto* group = cmCast<UCustomGroupView>(item("RowLeft")->getView()->getParent());
        ASSERT_NE(group, nullptr);
        const URect limits = group->getGroupLimits();
        EXPECT_EQ(limits.right == UCustomGroupView::kUnbounded && limits.bottom == UCustomGroupView::kUnbounded,
                  c.maximizable);
        EXPECT_EQ((window->getStyle() & UWindow::kMaximize) != 0, c.maximizable);
        // Each round opens a window of its own, and open() would overwrite the pointer to one
        // still open.
        closeWindow();
    }
}

// "left" and "right" name each other as parent: the ring is broken under the
// root instead of two views holding each other.
TEST_F(ExtCustomViews, GroupsNamingEachOtherAsParentGoUnderTheRoot)
{
    ASSERT_NE(open("TestRingView"), nullptr);
    UCustomSettingsGroup* top = settings->findGroup("top");
    UCustomSettingsGroup* left = settings->findGroup("left");
    UCustomSettingsGroup* right = settings->findGroup("right");
    ASSERT_TRUE(top && left && right);
    ASSERT_NE(left->getGroupView(), nullptr);
    ASSERT_NE(right->getGroupView(), nullptr);
    // One link of the ring is replaced: left goes under top, while right keeps left as the parent
    // it named.
    EXPECT_EQ(left->getGroupView()->getParent(), top->getGroupView());
    EXPECT_EQ(right->getGroupView()->getParent(), left->getGroupView());
    // In a ring the walk up the parents would not end. The limit of ten steps turns that into a
    // failed comparison instead of a hanging test.
    int32_t steps = 0;
    UView* v = item("GroupBottom")->getView();
    ASSERT_NE(v, nullptr);
    while (v && v != view && steps < 10) {
        v = v->getParent();
        ++steps;
    }
    EXPECT_EQ(v, view) << "the item's view lies in the custom view";
}

TEST_F(ExtCustomViews, AFloatingItemLivesInItsOwnWindow)
{
    ASSERT_NE(open("TestFloatView"), nullptr);
    UExtCustomSettingsItem* panel = item("FloatPanel");
    // Fetched while the panel is still hidden and read again after its window has closed: the
    // value belongs to the settings and not to the floating window.
    UValue* shown = value("FloatPanel");
    EXPECT_EQ(panel->getView(), nullptr);
    settings->setItemVisible(panel, true);
    pump();
    auto* floating = cmCast<UBaseView>(panel->getView());
    ASSERT_NE(floating, nullptr);
    UWindow* own = floating->getWindow();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, window);
    EXPECT_EQ(shown->getValue(), 1);
    EXPECT_EQ(floating->getStyle(), 0x20D2);
    // The key joins the settings' name, the item's name and "Floating", so the window's place is
    // stored apart from the setup of the view it came from.
    EXPECT_STREQ(floating->getSettingsKey().text(), "TestFloat\\FloatPanel\\Floating");
    IController* controller = floating->getController();
    ASSERT_NE(controller, nullptr);
    // The floating view has a controller of its own. It answers true to this condition while the
    // settings' face answers false, so one condition can tell the two places apart.
    EXPECT_TRUE(controller->checkCondition("isFloatingItem"));
    EXPECT_FALSE(settings->getControllerFace()->checkCondition("isFloatingItem"));
    auto* windowController = cmCast<UWindowController>(controller->getController("floating")->getObject());
    ASSERT_NE(windowController, nullptr);
    EXPECT_EQ(windowController->getWindow(), own);
    // The menu is built anew for each check because its tick is that of the moment of building.
    // The caller releases it. Tag 2 is the panel's entry, and the same tag is used for the command
    // further down.
    UMenu* menu = UCustomView::buildContextMenu(*settings);
    EXPECT_TRUE(menu->findItem(2)->isChecked());
    menu->release();

    // The user closes the window: the item is hidden and its entry unticked.
    own->close();
    // From here own and floating point to a closed window, so own is fetched again before its next
    // use.
    pump();
    EXPECT_EQ(panel->getView(), nullptr);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(shown->getValue(), 0);
    menu = UCustomView::buildContextMenu(*settings);
    EXPECT_FALSE(menu->findItem(2)->isChecked());
    menu->release();

    // Shown again and hidden through its entry, the window goes.
    settings->setItemVisible(panel, true);
    pump();
    ASSERT_NE(panel->getView(), nullptr);
    // An entry on the stack stands in for the user's choice. The panel is shown at this moment, so
    // the command hides it.
    UCommandMenuItem entry("Panel", 2);
    UCustomView::handleMenuCommand(*settings, &entry);
    pump();
    EXPECT_EQ(panel->getView(), nullptr);
    EXPECT_TRUE(panel->isHidden());

    // A stored place off every monitor brings the window back onto the screen.
    getDefaultPool()->setObject("TestFloat\\FloatPanel\\Floating", "Location", new UPoint(-40000, 50000));
    // The place was stored while the panel was hidden, so it is there to be read when the window
    // is made.
    settings->setItemVisible(panel, true);
    pump();
    ASSERT_NE(panel->getView(), nullptr);
    own = panel->getView()->getWindow();
    URect screen;
    UDesktop::getInstance()->getMonitorRect(0, screen, false);
    EXPECT_TRUE(screen.contains(UPoint(own->getSize().left, own->getSize().top)))
        << own->getSize().left << "," << own->getSize().top;
    own->close();
    pump();
    // Removed after the window has closed, since clearStored() does not know this key and the
    // entry would reach later tests.
    getDefaultPool()->removeDefaults("TestFloat\\FloatPanel\\Floating");
}

// Settings that go first send their floating windows a close request.
TEST_F(ExtCustomViews, AFloatingWindowClosesWhenItsSettingsGo)
{
    ASSERT_NE(open("TestFloatView"), nullptr);
    settings->setItemVisible(item("FloatPanel"), true);
    pump();
    ASSERT_NE(item("FloatPanel")->getView(), nullptr);
    UWindow* own = item("FloatPanel")->getView()->getWindow();
    ASSERT_NE(own, nullptr);
    // Closing the main window takes the settings with it, and the request to the floating window
    // is posted. It therefore needs a delivery and then a pump before the window is gone.
    closeWindow();
    FMessenger::getInstance()->deliverMessages();
    pump();
    bool stillOpen = false;
    // The pointer is compared with the desktop's windows and not followed, because the window it
    // names should no longer exist. The loop includes kDocPlane itself.
    for (int32_t i = 0; i <= UDesktop::kDocPlane; ++i)
        for (UView* w : UDesktop::getInstance()->getPlane(i)->getSubViews())
            stillOpen = stillOpen || w == own;
    EXPECT_FALSE(stillOpen);
}

// Extended views add "Customize View" to the framework's context menu
// unless their style says "nomenu"; they open no menu of their own.
TEST_F(ExtCustomViews, TheContextMenuGetsTheItemUnlessNomenu)
{
    // The view adds its entry to the menu that the message carries and answers kMessageSeen. With
    // "nomenu" it leaves the menu empty and answers kMessageNotHandled.
    struct Case
    {
        const char* templateName;
        int32_t answer;
        int32_t entries;
    };
    for (const Case& c : {Case{"TestFloatView", kMessageSeen, 1}, Case{"TestNoMenuView", kMessageNotHandled, 0}}) {
        SCOPED_TRACE(c.templateName);
        ASSERT_NE(open(c.templateName), nullptr);
        EXPECT_EQ(view->getFlags() & UCustomView::kOwnContextMenu, 0u);
        auto* menu = new UContextMenu("context", view);
        FMessage message("ContextMenu");
        message.setObjectAttribute("ContextMenu", menu, false);
        EXPECT_EQ(view->notify(message), c.answer);
        ASSERT_EQ(menu->getMenu()->countEntries(), c.entries);
        if (c.entries)
            EXPECT_STREQ(menu->getMenu()->getItem(0)->getTitle(), "Customize View");
        menu->release();
        closeWindow();
    }
}

// The row (A 50 and Left 50 wide) under the 60 wide top item: narrowing
// the row gives every column member the narrowest width, widening it the widest.
TEST_F(ExtCustomViews, ANestedGroupSetsTheWidthOfItsParentsMembers)
{
    ASSERT_NE(open("TestNestedView"), nullptr);
    UCustomSettingsGroup* inner = settings->findGroup("inner");
    ASSERT_TRUE(inner && inner->getGroupView());
    UView* row = inner->getGroupView();
    UView* top = item("GroupTop")->getView();
    ASSERT_NE(top, nullptr);
    // The two members of 50 make a row of 100, although the top item above it is 60 wide.
    EXPECT_EQ(row->getWidth(), 100);
    settings->setItemVisible(item("ExtA"), false);
    EXPECT_EQ(row->getWidth(), 50);
    // The widths are now 60 and 50, and the smaller one wins. When A returns they are 50 and 100
    // and the larger one wins, so the top ends at 100 and not at its first 60.
    EXPECT_EQ(top->getWidth(), 50) << "the narrowest member's width";
    settings->setItemVisible(item("ExtA"), true);
    EXPECT_EQ(row->getWidth(), 100);
    EXPECT_EQ(top->getWidth(), 100) << "the widest member's width";
}

// What the command manager is asked, and an action it knows by name.
class FakeCommands : public IMenuCommands
{
public:
    // Registration answers null here, so the settings have to work without a command object. The
    // log keeps the calls in order as plain text.
    CmObject* addCommand(const char*, const char*) override { return nullptr; }
    CmObject* addTitledCommand(const char* category, const char* name, const char* title) override
    {
        log.push_back(std::string("command ") + category + "/" + name + " " + title);
        return nullptr;
    }
    bool addCommandKey(const char* category, const char* name, const UKeyCode& key) override
    {
        log.push_back(std::string("key ") + category + "/" + name + " " + char(key.character));
        // Keys are kept by command name alone, without the category, and findKeyCommand() looks
        // them up in the same way.
        keys[name] = key;
        return true;
    }
    // Adding and removing share one count, so 0 at the end means that each handler added was
    // removed.
    bool addCommandHandler(CmObject*) override { return ++handlers, true; }
    bool removeCommandHandler(CmObject*) override { return --handlers, true; }
    const char* getDisplayTitle(CmObject*) override { return nullptr; }
    bool isAvailable(CmObject*) override { return true; }
    bool isEnabled(CmObject*) override { return true; }
    bool findKeyCommand(const char*, const char* name, UKeyCode& key) override
    {
        auto found = keys.find(name);
        if (found == keys.end())
            return false;
        key = found->second;
        return true;
    }
    // Knows just the objects a test has entered in actions. The name handed out points into the
    // map's string and holds as long as that entry does.
    bool getActionNames(CmObject* object, const char*& category, const char*& name) override
    {
        auto found = actions.find(object);
        if (found == actions.end())
            return false;
        category = "View";
        name = found->second.c_str();
        return true;
    }
    std::vector<std::string> log;
    std::map<std::string, UKeyCode> keys;
    std::map<CmObject*, std::string> actions;
    int32_t handlers = 0;
};

TEST_F(ExtCustomViews, ItemCommandsAreRegisteredKeyedAndInterpreted)
{
    // The fake must be installed before the settings are fetched, because building them is what
    // registers the commands.
    FakeCommands commands;
    setMenuCommands(&commands);
    UCustomViewSettings* built = wizard.getDescription()->getCustomSettings("TestCommands");
    ASSERT_NE(built, nullptr);
    auto* ext = cmCast<UExtCustomViewSettings>(built);
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(commands.log, (std::vector<std::string>{"command View/Show B Show B", "key View/Show B b",
                                                      "command View/Show C Show C"}));
    EXPECT_EQ(commands.handlers, 1);
    UKeyCode key;
    ASSERT_TRUE(ext->getItemKey(ext->findItem("CustomB"), key));
    EXPECT_EQ(key.character, 'B') << "menus show the key upper-cased";
    EXPECT_FALSE(ext->getItemKey(ext->findItem("CustomAltC"), key));

    // "Show C" while C is hidden and its condition fails: not allowed.
    CmObject showB, showC;
    // The two objects carry no data. Their addresses are what getActionNames() turns into command
    // names.
    commands.actions[&showB] = "Show B";
    commands.actions[&showC] = "Show C";
    UExtCustomSettingsItem* b = ext->extItem(ext->findItem("CustomB"));
    UExtCustomSettingsItem* c = ext->extItem(ext->findItem("CustomAltC"));
    b->setHidden(true);
    c->setHidden(true);
    FMessage can("CanInterpret");
    can.setObjectAttribute("Action", &showC, false);
    // Asking whether C may be shown gives 0, but interpreting the command gives 1: it is taken as
    // one of these settings' own even though it changes nothing.
    EXPECT_EQ(ext->notify(can), 0);
    FMessage interpret("Interpret");
    interpret.setObjectAttribute("Action", &showC, false);
    EXPECT_EQ(ext->notify(interpret), 1);
    EXPECT_TRUE(c->isHidden());
    FMessage showBMessage("Interpret");
    showBMessage.setObjectAttribute("Action", &showB, false);
    EXPECT_EQ(ext->notify(showBMessage), 1);
    EXPECT_FALSE(b->isHidden());
    FMessage noAction("Interpret");
    // Without an action the message is not theirs, and the answer is -1 rather than 0 or 1.
    EXPECT_EQ(ext->notify(noAction), -1);

    // The settings are released while the fake is still installed, so that they can take their
    // handler out of it. Then the fake is uninstalled before it goes out of scope.
    built->release();
    EXPECT_EQ(commands.handlers, 0) << "the settings leave the handlers when they go";
    setMenuCommands(nullptr);
}

} // namespace extcustomviewtest
