// The menu bar on the controller's frame window: native bar, commands, highlights and keys.

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"

#include <string>
#include <vector>

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/SystemMetrics.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace menubar {

// Logs what the entries ask in the order the bar and its window make them ask.
std::vector<std::string> events;

// Answers "MenuCanSelect" with the set answer and any other message with 0. The log is shared by
// the whole namespace, so one comparison shows the order in which different receivers were
// reached. Tag is the number given to addItem(), so choosing Copy logs "MenuSelect 11".
class Target : public CmObject
{
public:
    int32_t answer = 1;
    int32_t notify(FMessage& m) override
    {
        events.push_back(std::string(m.getName()) + " " + std::to_string(m.getIntAttribute("Tag")));
        return m.isNamed("MenuCanSelect") ? answer : 0;
    }
};

// Stands in for the view that gets edit commands ahead of an entry's own target. The "capture "
// prefix tells its log lines apart from those of Target, and its answer decides whether the
// command goes on: 1 keeps it here, 0 lets the target have it too.
class CaptureView : public UView
{
public:
    CaptureView() : UView(URect(0, 0, 10, 10), FString("capture")) {}
    int32_t answer = 1;
    int32_t notify(FMessage& m) override
    {
        events.push_back(std::string("capture ") + m.getName() + " " + std::to_string(m.getIntAttribute("Tag")));
        return answer;
    }
};

// Builds a started controller with a visible frame and a bar that is not yet shown anywhere. The
// tests choose how it gets on screen: through the controller, by attach(), or on a window of their
// own.
class MenuBarFixture : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // The log outlives a test, so it is emptied here; otherwise the exact comparisons would
        // also see what an earlier test had recorded.
        events.clear();
        ASSERT_TRUE(controller->startup(""));
        frame = controller->getFrameWindowHandle();
        ASSERT_NE(frame, nullptr);
        platform::showWindow(frame, platform::SW_SHOWNORMAL);
        bar = new UMenuBar;
        file = new UMenu("File");
        file->addItem("Open...", 2, &target);
        file->addItem("Save", 4, &target)->setKey(UKeyCode('S', 0, kModifierCtrl));
        edit = new UMenu("Edit");
        edit->addItem("Copy", 11, &target);
        // The finished tree is File (Open... 2, Save 4) and Edit (Copy 11, More (Deep 20)). The
        // tests rely on these tags and on Edit standing at position 1.
        UMenu* more = new UMenu("More");
        more->addItem("Deep", 20, &target);
        edit->addItemObject(more);
        bar->addMenu(file);
        bar->addMenu(edit);
    }
    void TearDown() override
    {
        // The controller has to let go of the bar before the fixture gives up its own reference,
        // and both come before the base class takes the controller down. Tests that swap in
        // another bar must put this one back or detach the other themselves.
        controller->setMenuBar(nullptr);
        bar->release();
        ControllerFixture::TearDown();
    }
    // Gives the rectangle of a bar title by position, 0 for File and 1 for Edit. A failed lookup
    // is reported but does not stop the test; the caller then gets a zeroed rectangle.
    platform::IRect title(int32_t position)
    {
        platform::IRect r{};
        EXPECT_TRUE(platform::getMenuBarItemRect(frame, position, r));
        return r;
    }
    // The menu must have its native counterpart when this is called, since the handle is taken
    // straight from it. The click test therefore calls it from a timer step, once the menu is
    // open.
    platform::IRect entry(UMenu* menu, int32_t position)
    {
        platform::IRect r{};
        EXPECT_TRUE(platform::getMenuItemRect(static_cast<UWin32Menu*>(menu->getNativeMenu())->getHandle(), position, r));
        return r;
    }
    testsupport::TempHome home;
    Target target;
    platform::WindowHandle frame = nullptr;
    UMenuBar* bar = nullptr;
    UMenu* file = nullptr;
    UMenu* edit = nullptr;
};

// Uses integer division, so a rectangle from 10 to 31 across gives 20, which is still inside.
platform::IPoint middle(const platform::IRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Moves the pointer first so that the press lands where the mouse already is. This only injects
// input; a running message loop, such as the one in pump(), has to process it.
void clickAt(platform::IPoint p)
{
    platform::injectMouseMove(p);
    platform::injectButton(1, true, p);
    platform::injectButton(1, false, p);
}

// One step to be run from inside a message loop that the test itself cannot leave, such as an open
// menu or the controller's loop. A test fills it and then starts a 10 ms timer with runPending as
// the callback.
std::function<void()> pendingStep;
void runPending(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    // The timer would repeat, so it is killed before the step runs. The step may enter a loop of
    // its own, and a further tick there would call this again.
    platform::killTimer(nullptr, id);
    // The function is moved out of the global before it is called, so replacing pendingStep during
    // the call does not destroy the function being run. An empty one is skipped.
    if (auto s = std::move(pendingStep))
        s();
}

TEST_F(MenuBarFixture, AttachedToTheFrameItShowsItsMenusAsTitles)
{
    controller->setMenuBar(bar);
    bar->attach(nullptr); // as the loop does when it starts
    EXPECT_TRUE(bar->getFlags() & UMenuBar::kAttached);
    ASSERT_NE(bar->getNativeBar(), nullptr);
    auto* native = static_cast<UWin32Menu*>(bar->getNativeBar());
    EXPECT_EQ(platform::getMenu(frame), native->getHandle());
    ASSERT_EQ(platform::getMenuItemCount(native->getHandle()), 2);
    platform::MenuItemInfo info;
    platform::getMenuItemInfo(native->getHandle(), 1, info);
    // The ampersand marks the access character. File and Edit start with different letters, so
    // Edit can keep its first one.
    EXPECT_EQ(info.text, "&Edit") << "access characters assigned over the bar";
    EXPECT_TRUE(file->getFlags() & UMenuItem::kInserted);
    // Detaching takes the native bar away and keeps the menus.
    bar->detachNative();
    EXPECT_EQ(platform::getMenu(frame), nullptr);
    EXPECT_FALSE(file->getFlags() & UMenuItem::kInserted);
    EXPECT_EQ(bar->countMenus(), 2);
}

TEST_F(MenuBarFixture, ClickTraceAsksBeforeOpeningAndSelectsTheChosenEntry)
{
    controller->setMenuBar(bar);
    bar->attach(nullptr); // as the loop does when it starts
    pump();
    // The title's highlight asks the Edit menu's entries, nested ones too, before it opens.
    pendingStep = [&] { clickAt(middle(entry(edit, 0))); };
    platform::setTimer(nullptr, 0, 10, runPending);
    clickAt(middle(title(1)));
    pump();
    // Opening Edit asks 11 and then 20, although More itself is never opened. Nothing from File
    // appears, so only the menu under the clicked title is asked, and the selection comes last.
    EXPECT_EQ(events, (std::vector<std::string>{"MenuCanSelect 11", "MenuCanSelect 20", "MenuSelect 11"}));
}

TEST_F(MenuBarFixture, EditCommandsGoToTheCaptureViewFirst)
{
    bar->attach(nullptr);
    auto* view = new CaptureView;
    controller->setCaptureView(view);
    // Each row pairs the capture view's answer with the chosen entry. Copy with answer 1 stops at
    // the view, Copy with answer 0 reaches the view and then the target, and Open... goes to the
    // target without the view being asked.
    struct Case
    {
        int32_t viewAnswer;
        UMenuItem* item;
        std::vector<std::string> expected;
    };
    UMenuItem* copy = edit->findItem(11);
    UMenuItem* open = file->findItem(2);
    const Case cases[] = {
        {1, copy, {"capture MenuSelect 11"}},
        {0, copy, {"capture MenuSelect 11", "MenuSelect 11"}},
        {1, open, {"MenuSelect 2"}}, // not an edit command
    };
    for (const Case& c : cases) {
        events.clear();
        view->answer = c.viewAnswer;
        // Source 0 stands for a command from a menu. The result says that an entry was found and
        // performed, not what its receiver answered: Target returns 0 to "MenuSelect" and this is
        // still true.
        EXPECT_TRUE(bar->onCommand(0, c.item->getNativeID()));
        EXPECT_EQ(events, c.expected);
    }
    // From a control (source not 0), or an id no visible entry has: not handled.
    EXPECT_FALSE(bar->onCommand(1234, copy->getNativeID()));
    copy->setHidden(true);
    EXPECT_FALSE(bar->onCommand(0, copy->getNativeID()));
    // The controller drops the view before the test releases it, so it is not left pointing at a
    // view that may be gone.
    controller->setCaptureView(nullptr);
    view->release();
}

TEST_F(MenuBarFixture, WithoutANativeBarTheShortcutsStillWork)
{
    // The flag is set before attach(), which would otherwise build the native bar.
    bar->setFlag(UMenuBar::kNoNative, true);
    controller->setMenuBar(bar);
    bar->attach(nullptr); // as the loop does when it starts
    EXPECT_EQ(bar->getNativeBar(), nullptr);
    EXPECT_EQ(platform::getMenu(frame), nullptr);
    // The shortcut was stored with a capital S and is matched here with a small one, so letter
    // case does not matter. The entry is selected directly: the log shows no "MenuCanSelect"
    // before it.
    EXPECT_TRUE(bar->matchKey(UKeyCode('s', 0, kModifierCtrl)));
    EXPECT_EQ(events, (std::vector<std::string>{"MenuSelect 4"}));
    EXPECT_TRUE(bar->matchKey(UKeyCode(0, 56, 0))) << "a bare Alt is swallowed";
    EXPECT_FALSE(bar->matchKey(UKeyCode('q', 0, kModifierCtrl)));
}

TEST_F(MenuBarFixture, InsertFindAndRemoveMenus)
{
    // The bar starts with two menus at 0 and 1. Inserting before a reference takes that menu's
    // index, and a null reference appends, which gives index 2.
    struct Case
    {
        const char* name;
        int32_t before; // index of the reference menu, -1 none
        int32_t expectedIndex;
    };
    const Case cases[] = {{"before the first", 0, 0}, {"before the second", 1, 1}, {"no reference", -1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* added = new UMenu("Added");
        bar->insertMenu(added, c.before >= 0 ? bar->getMenu(c.before) : nullptr);
        EXPECT_EQ(bar->getMenu(c.expectedIndex), added);
        // Taking the menu out again restores the two-menu bar, so the indexes in the next row
        // hold. Removal hands the menu back to the test, which has to release it.
        EXPECT_TRUE(bar->removeMenu(added));
        added->release();
    }
    bar->attach(nullptr);
    auto* help = new UMenu("Help");
    help->addItem("About", 30, &target);
    // The help menu joins the native bar as a third title after File and Edit, which is why the
    // count below starts at 3. It then goes to 2 without Edit, to 1 with File hidden, and back to
    // 2.
    bar->setHelpMenu(help);
    EXPECT_EQ(bar->getHelpMenu(), help);
    // Names are found without case; paths start at the main menu.
    EXPECT_EQ(bar->findMenu("eDiT"), edit);
    EXPECT_EQ(bar->findMenu("Window"), nullptr);
    FString path;
    EXPECT_TRUE(edit->findItem(20)->getPath(path));
    EXPECT_STREQ(path.text(), "/MainMenu/Edit/More/Deep");
    // Removing a menu of an attached bar takes it out of the native bar; the caller releases it.
    auto* native = static_cast<UWin32Menu*>(bar->getNativeBar());
    EXPECT_EQ(platform::getMenuItemCount(native->getHandle()), 3);
    EXPECT_TRUE(bar->removeMenu(edit));
    EXPECT_EQ(platform::getMenuItemCount(native->getHandle()), 2);
    EXPECT_FALSE(edit->getFlags() & UMenuItem::kInserted);
    // With Edit out of the bar the path no longer reaches the main menu, so getPath() answers
    // false. The same entry gave true a few steps earlier.
    EXPECT_FALSE(edit->findItem(20)->getPath(path));
    edit->release();
    // A hidden menu leaves the native bar and comes back when shown.
    file->setHidden(true);
    EXPECT_EQ(platform::getMenuItemCount(native->getHandle()), 1);
    file->setHidden(false);
    EXPECT_EQ(platform::getMenuItemCount(native->getHandle()), 2);
}

TEST_F(MenuBarFixture, DisabledBarAndTidying)
{
    bar->attach(nullptr);
    bar->setDisabled(true);
    // The bar's state overrides the entries: Target would still answer 1 for Copy, yet the menu
    // cannot be selected until the bar is enabled again.
    EXPECT_FALSE(edit->canSelect()) << "a menu of a disabled bar";
    bar->setDisabled(false);
    EXPECT_TRUE(edit->canSelect());
    // A separator at the very top divides nothing, so tidying hides it. It stays in the menu as
    // item 0, and tidy() also clears the pending flag set here.
    file->insertItemAt(0, UMenuItem::kSeparatorTitle);
    bar->setFlag(UMenuBar::kTidyPending, true);
    bar->tidy();
    EXPECT_TRUE(file->getItem(0)->isHidden());
    EXPECT_FALSE(bar->getFlags() & UMenuBar::kTidyPending);
}

TEST(Win32Menu, ColumnsBreakAtTheWorkAreaHeightAndTheHeightNeverGoesNegative)
{
    platform::setTestMode(true);
    {
        const UWin32Menu::Metrics& m = UWin32Menu::metrics();
        ASSERT_GT(m.entryHeight, 0);
        ASSERT_GT(m.workAreaHeight, 0);
        UMenu menu("tall");
        menu.createNative();
        auto* native = static_cast<UWin32Menu*>(menu.getNativeMenu());
        // With entries 20 high and a work area of 1000, fit is 51. Entries 0 to 50 come to 1020,
        // so entry 50 is the one that passes the height, and the break falls on the next one,
        // entry 51. The loop below therefore adds 52 entries.
        const int32_t fit = m.workAreaHeight / m.entryHeight + 1; // the last of these passes the height
        for (int32_t i = 0; i <= fit; ++i)
            menu.addItem(("entry " + std::to_string(i)).c_str());
        platform::MenuItemInfo info;
        for (int32_t i = 0; i < fit; ++i) {
            platform::getMenuItemInfo(native->getHandle(), i, info);
            EXPECT_FALSE(info.columnBreak) << i;
        }
        platform::getMenuItemInfo(native->getHandle(), fit, info);
        EXPECT_TRUE(info.columnBreak);
        // The column height starts again with the break, so it now counts just the one entry in
        // the new column.
        EXPECT_EQ(native->getColumnHeight(), m.entryHeight);

        UMenu small("small");
        small.createNative();
        auto* other = static_cast<UWin32Menu*>(small.getNativeMenu());
        // Separators and ordinary entries have their own heights, and removal must subtract the
        // one that was added. Taking out "after" leaves exactly one separator height, and taking
        // out the separator leaves 0. The add and remove in one step then checks this again from
        // an empty menu.
        UMenuItem* separator = small.addItem(UMenuItem::kSeparatorTitle);
        small.addItem("after");
        small.removeItem(small.getItem(1));
        EXPECT_EQ(other->getColumnHeight(), m.separatorHeight);
        small.removeItem(separator);
        EXPECT_EQ(other->getColumnHeight(), 0);
        small.removeItem(small.addItem(UMenuItem::kSeparatorTitle));
        EXPECT_EQ(other->getColumnHeight(), 0);
    }
    // The inner block ends first, so both menus and their native counterparts are destroyed while
    // the window system they belong to is still there.
    platform::resetWindowSystem();
    platform::setTestMode(false);
}

// An outside target as a plug-in would write it: answers canSelect as told.
class OutsideTarget : public IMenuTarget
{
public:
    tresult answer = kResultOk;
    // The count starts at 1 for the test's own hold and never deletes the object, which lives on
    // the stack. The tests can therefore read refs after others have released it.
    int32_t refs = 1, selected = 0;
    // Clears the caller's pointer and refuses each interface asked for, which makes this object
    // unfit to pass for a menu object.
    tresult queryInterface(const FUID&, void** object) override { return *object = nullptr, kNoInterface; }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    tresult onSelect(IMenuItem*) override { return ++selected, kResultOk; }
    tresult canSelect(IMenuItem*) override { return answer; }
};

TEST(MenuFaces, IdsAndHostClasses)
{
    // The registry form takes 38 characters: 32 hex digits, 4 hyphens and 2 braces. With the
    // terminator that is 39, so 40 is enough.
    char text[40];
    kIMenuItemIID.toRegistryString(text);
    EXPECT_STREQ(text, "{A0D22837-EA2D-40E2-87DB-DD7985F89A2A}");
    kIMenuIID.toRegistryString(text);
    EXPECT_STREQ(text, "{12EF0904-61EE-43BC-81EF-D6283544BCB1}");
    kIPopupMenuIID.toRegistryString(text);
    EXPECT_STREQ(text, "{CD7AA5E1-8C7D-4341-AA35-ED3019171C07}");
    kIMenuBarIID.toRegistryString(text);
    EXPECT_STREQ(text, "{D176AC71-0546-47A3-85B4-951AC8F95AA8}");
    // Without a controller there is no main bar to hand out.
    EXPECT_EQ(createHostClassInstance(kIMenuBarIID), nullptr);
    auto* menu = static_cast<IMenu*>(createHostClassInstance(kIMenuIID));
    ASSERT_NE(menu, nullptr);
    auto* item = static_cast<IMenuItem*>(createHostClassInstance(kIMenuItemIID));
    ASSERT_NE(item, nullptr);
    // Position -1 means the end. The entry lands at 0 and the separator made for the null pointer
    // at 1, which the checks below rely on.
    EXPECT_EQ(menu->insertItem(item, -1), kResultOk);
    EXPECT_EQ(menu->insertItem(nullptr, -1), kResultOk) << "null appends a separator";
    ASSERT_EQ(menu->countItems(), 2);
    EXPECT_EQ(menu->getItem(1)->getType(), IMenuItem::kSeparator);
    EXPECT_EQ(menu->getItemPosition(item), 0);
    EXPECT_EQ(menu->getItemPosition(nullptr), -1);
    // An interface that is no menu object is refused.
    OutsideTarget stranger;
    EXPECT_EQ(menu->insertItem(reinterpret_cast<IMenuItem*>(&stranger), 0), kInvalidArgument);
    // setState 2 on an enabled, unchecked entry: disabled and checked.
    item->setState(IMenuItem::kStateChecked);
    EXPECT_EQ(item->getState(), IMenuItem::kStateChecked);
    void* popup = nullptr;
    UMenu* empty = new UMenu("empty");
    // The interface obtained here carries its own reference, so the menu survives the release() on
    // the next line and goes with the interface's release further down.
    EXPECT_EQ(empty->queryInterface(kIPopupMenuIID, &popup), kResultOk);
    empty->release();
    EXPECT_EQ(static_cast<IPopupMenu*>(popup)->popup(0, 0, -1, nullptr, UMenu::kNoReveal), kResultFalse)
        << "an empty menu shows nothing";
    static_cast<IPopupMenu*>(popup)->release();
    menu->release();
}

TEST(MenuFaces, OutsideTargetsAnswerThroughTheAdapter)
{
    // Shows how a target's result code becomes the entry's state: kResultOk enables it,
    // kNotImplemented leaves it as it was, and the other codes disable it. Each row starts from
    // the opposite state where a change is expected, so an untouched entry would fail.
    struct Case
    {
        tresult answer;
        bool enabledBefore;
        bool enabledAfter;
    };
    const Case cases[] = {
        {kResultOk, false, true},
        {kNotImplemented, false, false}, // keeps its own state
        {kNotImplemented, true, true},
        {kResultFalse, true, false},
        {kInvalidArgument, true, false},
    };
    for (const Case& c : cases) {
        OutsideTarget outside;
        outside.answer = c.answer;
        UMenu menu("m");
        // The entry starts with no target. setTarget() wraps the outside interface in an adapter,
        // which raises the count from 1 to 2, and setting null takes it back to 1.
        UCommandMenuItem* entry = menu.addItem("entry", 5);
        entry->getItemFace()->setTarget(&outside);
        EXPECT_EQ(outside.refs, 2) << "the adapter holds a reference";
        EXPECT_EQ(entry->getItemFace()->getTarget(), &outside);
        entry->setEnabled(c.enabledBefore);
        menu.canSelect();
        EXPECT_EQ(entry->isEnabled(), c.enabledAfter) << c.answer;
        // Selecting directly does not look at the enabled state: onSelect() is reached once in all
        // five rows, also where the entry has just been disabled.
        entry->select();
        EXPECT_EQ(outside.selected, 1);
        entry->getItemFace()->setTarget(nullptr);
        EXPECT_EQ(outside.refs, 1) << "the owned adapter went with its interface";
    }
    // An adapter with no target behind it answers -1, the same answer a window gives to a message
    // that is not its own.
    UPluginMenuTarget empty(nullptr);
    FMessage ask("MenuCanSelect");
    EXPECT_EQ(empty.notify(ask), -1);
}

TEST_F(MenuBarFixture, FindMenuByPath)
{
    auto* recent = new UMenu("Recent");
    recent->addItem("first.fxb");
    file->addItemObject(recent);
    controller->setMenuBar(bar);
    bar->attach(nullptr); // as the loop does when it starts
    void* face = nullptr;
    ASSERT_EQ(bar->queryInterface(kIMenuBarIID, &face), kResultOk);
    auto* iface = static_cast<IMenuBar*>(face);
    // The rows show that the leading slash, the blanks around a piece and letter case make no
    // difference. The result must be a menu, so a path ending at an entry or at an unknown name
    // gives null.
    struct Case
    {
        const char* path;
        UMenu* expected;
    };
    const Case cases[] = {
        {"File/Recent", recent}, {"/File/Recent", recent}, {" file / RECENT ", recent}, {"File", file},
        {"File/Open...", nullptr}, // an ordinary entry
        {"Nothing/Edit", edit},   // a piece naming no menu is passed over
        {"File/Missing", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iface->findMenu(c.path), c.expected ? c.expected->getMenuFace() : nullptr) << c.path;
    EXPECT_EQ(iface->countMenus(), 2);
    // The host class hands out the controller's main bar.
    auto* hosted = static_cast<IMenuBar*>(createHostClassInstance(kIMenuBarIID));
    EXPECT_EQ(hosted, iface);
    // Both pointers are the same object, but each call that handed one out added a reference, so
    // each is released once.
    hosted->release();
    iface->release();
}

// A command manager of two commands, as the application layer installs one.
class FakeCommands : public IMenuCommands
{
public:
    // The flags are read through the manager when an entry is bound. When the entry is chosen the
    // command object itself is notified, which logs a "command " line without a tag.
    struct Command : CmObject
    {
        std::string title;
        bool available = true, enabled = true;
        int32_t notify(FMessage& m) override
        {
            events.push_back(std::string("command ") + m.getName());
            return 1;
        }
    };
    Command save, hiddenOne, gone;
    FakeCommands()
    {
        save.title = "Save";
        hiddenOne.title = "Hidden";
        // This command exists but is switched off, while the one below is not available at all.
        // The two cases give different entries: the first is hidden, the second stays visible with
        // its visibility fixed.
        hiddenOne.enabled = false;
        gone.title = "Gone";
        gone.available = false;
    }
    CmObject* addCommand(const char*, const char* name) override
    {
        // Returns pointers to members, so the manager must outlive the entries bound to them. A
        // name other than the two known ones yields the unavailable command.
        return std::string(name) == "Save" ? &save : std::string(name) == "Hidden" ? &hiddenOne : &gone;
    }
    const char* getDisplayTitle(CmObject* c) override { return static_cast<Command*>(c)->title.c_str(); }
    bool isAvailable(CmObject* c) override { return static_cast<Command*>(c)->available; }
    bool isEnabled(CmObject* c) override { return static_cast<Command*>(c)->enabled; }
    bool findKeyCommand(const char*, const char* name, UKeyCode& key) override
    {
        // Only Save has a shortcut. It is given with a small letter so that the test can see the
        // entry store it as a capital.
        if (std::string(name) != "Save")
            return false;
        key = UKeyCode('s', 0, kModifierCtrl);
        return true;
    }
};

TEST(MenuCommands, EntriesBoundToNamedCommands)
{
    FakeCommands commands;
    // The manager is installed for the whole process. The menu lives in an inner block so that it
    // is gone before the manager is taken out again and destroyed.
    setMenuCommands(&commands);
    {
        UMenu menu("File");
        UCommandMenuItem* save = menu.addCommandItem("File", "Save");
        // A title given here wins over the command's own display title; without one, or with null,
        // the command supplies it.
        UCommandMenuItem* hidden = menu.addCommandItem("File", "Hidden", "Shown title");
        UCommandMenuItem* gone = menu.addCommandItem("File", "Gone", nullptr, 0);
        EXPECT_EQ(menu.getItem(0), gone) << "inserted at its position";
        EXPECT_STREQ(save->getTitle(), "Save");
        EXPECT_STREQ(hidden->getTitle(), "Shown title");
        EXPECT_TRUE(hidden->isHidden());
        EXPECT_FALSE(gone->isHidden());
        EXPECT_TRUE(gone->getFlags() & UMenuItem::kFixedVisibility);
        UKeyCode key;
        ASSERT_TRUE(save->getKey(key));
        EXPECT_EQ(key.character, 'S') << "upper-cased";
        events.clear();
        EXPECT_TRUE(menu.matchKey(UKeyCode('s', 0, kModifierCtrl)));
        EXPECT_EQ(events, std::vector<std::string>{"command MenuSelect"});
        // Through the interface: no title, tag 0.
        IMenuItem* viaFace = menu.getMenuFace()->addCommand("File", "Save", -1);
        ASSERT_NE(viaFace, nullptr);
        EXPECT_STREQ(viaFace->getTitle(), "Save");
    }
    setMenuCommands(nullptr);
}

TEST_F(MenuBarFixture, TheLoopShowsTheMainBarWhileItRuns)
{
    controller->setMenuBar(bar);
    EXPECT_FALSE(bar->getFlags() & UMenuBar::kAttached) << "the first bar waits for the loop";
    EXPECT_EQ(platform::getMenu(frame), nullptr);
    bool shown = false;
    // Runs inside the controller's loop, the only time the bar is expected on the frame. It just
    // notes what it sees for the checks afterwards, and the quit request is what lets run()
    // return.
    pendingStep = [&] {
        auto* native = static_cast<UWin32Menu*>(bar->getNativeBar());
        shown = native && platform::getMenu(frame) == native->getHandle();
        controller->requestQuit();
    };
    platform::setTimer(nullptr, 0, 10, runPending);
    controller->run(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(bar->getFlags() & UMenuBar::kAttached) << "gone with the loop's end";
    EXPECT_EQ(platform::getMenu(frame), nullptr);
    // A bar that replaces another is shown at once; the one replaced is the caller's again.
    bar->attach(nullptr);
    auto* other = new UMenuBar;
    other->addMenu(new UMenu("Other"));
    controller->setMenuBar(other);
    EXPECT_FALSE(bar->getFlags() & UMenuBar::kAttached) << "the old bar left the frame";
    ASSERT_NE(other->getNativeBar(), nullptr);
    EXPECT_EQ(platform::getMenu(frame), static_cast<UWin32Menu*>(other->getNativeBar())->getHandle());
    // Puts the fixture's bar back so that the controller no longer uses the other one, which can
    // then be released, and TearDown() finds things as it expects.
    controller->setMenuBar(bar);
    EXPECT_FALSE(other->getFlags() & UMenuBar::kAttached);
    other->release();
}

TEST_F(MenuBarFixture, AWindowsOwnBarShowsOnItAndPerformsItsCommandsAndShortcuts)
{
    auto* w = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle | UWindow::kMinimize, FString("own"));
    w->show();
    // Measured before the bar is set: on a window already shown the outer size stays, so the bar's
    // height is taken from the client area.
    const int32_t clientBefore = platform::getClientRect(w->getHandle()).bottom;
    w->setMenu(bar);
    EXPECT_EQ(w->getMenu(), bar);
    EXPECT_EQ(bar->getWindow(), w);
    ASSERT_NE(bar->getNativeBar(), nullptr);
    EXPECT_EQ(platform::getMenu(w->getHandle()), static_cast<UWin32Menu*>(bar->getNativeBar())->getHandle());
    EXPECT_EQ(platform::getClientRect(w->getHandle()).bottom, clientBefore - platform::kMenuBarHeight);
    // The client area below the bar, also as a minimized window works it out from its frame.
    const URect client = w->getClientRect();
    w->setMinimized(true);
    ASSERT_TRUE(platform::isMinimized(w->getHandle()));
    w->updateClientRect();
    EXPECT_EQ(w->getClientRect(), client);
    w->setMinimized(false);

    // The bar's command through the window's procedure.
    platform::sendMessage(w->getHandle(), platform::WM_COMMAND, platform::WParam(file->findItem(2)->getNativeID()), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"MenuSelect 2"}));

    // In front among the document windows, its bar performs the shortcut no view took
    // (as the keyboard gives it: the letter's character and key code with Ctrl).
    events.clear();
    file->addItem("Print", 6, &target)->setKey(UKeyCode('P', 'P' + 80, kModifierCtrl));
    controller->addDocWindow(w);
    platform::setFocus(w->getHandle());
    platform::injectKey(platform::VK_CONTROL, true);
    platform::injectKey('P', true);
    // The letter is processed before any release is injected, so the Ctrl shortcut is complete
    // when the bar looks for it.
    pump(); // with Ctrl still held
    platform::injectKey('P', false);
    platform::injectKey(platform::VK_CONTROL, false);
    pump();
    EXPECT_EQ(events, (std::vector<std::string>{"MenuSelect 6"}));

    // Separate windows: the window's bar lists its child windows and follows their titles.
    ASSERT_TRUE(bar->createWindowMenu());
    auto* child = new UWindow(URect(0, 0, 50, 50), 0, FString("child"));
    w->addChildWindow(child);
    UWindowMenu* list = bar->getWindowMenu();
    ASSERT_NE(list->findWindowEntry(child), nullptr);
    EXPECT_STREQ(list->findWindowEntry(child)->getTitle(), "child") << "not indented in separate-window mode";
    child->setTitle(FString("renamed"));
    EXPECT_STREQ(list->findWindowEntry(child)->getTitle(), "renamed");
    // Its entry, chosen, brings it to the front; an entry of another window does not.
    FMessage select("MenuSelect");
    // The message is built by hand to name one entry, so it can be offered to two windows. The
    // child the entry stands for answers 1; its parent finds that the entry is not its own and
    // answers -1.
    select.setObjectAttribute("MenuItem", list->findWindowEntry(child), false);
    select.setIntAttribute("Tag", UWindowMenu::kWindowEntry);
    EXPECT_EQ(child->notify(select), 1);
    EXPECT_EQ(w->notify(select), -1);
    w->removeChildWindow(child);
    EXPECT_EQ(list->findWindowEntry(child), nullptr);
    // With the child gone the list ends where window entries would begin, so no leftover entry
    // remains.
    EXPECT_EQ(list->countEntries(), list->getFirstWindowEntry());
    child->release();

    // A new bar takes the old one's place; the old one leaves the window.
    auto* other = new UMenuBar;
    other->addMenu(new UMenu("Other"));
    w->setMenu(other);
    other->release(); // the window holds it
    EXPECT_FALSE(bar->getFlags() & UMenuBar::kAttached);
    EXPECT_EQ(platform::getMenu(w->getHandle()), static_cast<UWin32Menu*>(other->getNativeBar())->getHandle());
    w->close();
}

} // namespace menubar

namespace menubar {

TEST_F(MenuBarFixture, ABarSetBeforeTheWindowIsShownIsOnScreenAboveTheClient)
{
    auto* w = new UWindow(URect(40, 60, 360, 260), UWindow::kTitle, FString("early"));
    // The window has not been shown yet, so it must keep the bar and put it up when show() runs.
    w->setMenu(bar);
    w->show();
    ASSERT_NE(w->getHandle(), nullptr);
    ASSERT_NE(bar->getNativeBar(), nullptr);
    EXPECT_EQ(platform::getMenu(w->getHandle()), static_cast<UWin32Menu*>(bar->getNativeBar())->getHandle());
    // The client keeps the size asked for: the frame grows by the bar.
    EXPECT_EQ(platform::getClientRect(w->getHandle()).right, 320);
    EXPECT_EQ(platform::getClientRect(w->getHandle()).bottom, 200);
    platform::WindowHandle strip = platform::menuBarWindow(w->getHandle());
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(platform::isVisible(strip));
    // The point one bar height down in the strip has the same screen position as the client's top
    // edge, so the two meet without a gap or overlap.
    EXPECT_EQ(platform::clientToScreen(strip, {0, platform::kMenuBarHeight}).y,
              platform::clientToScreen(w->getHandle(), {0, 0}).y);
    // X shows the bar as drawn: the bar's colour with the titles' ink on it.
    platform::updateWindow(strip);
    const platform::Bitmap shown = xscreenshot::shown(strip, [this] { pump(); });
    // The mask drops the top byte, so pixels are compared by colour alone.
    const uint32_t face = platform::pixelFromRgb(platform::getSysColor(platform::COLOR_MENU)) & 0xFFFFFF;
    const uint32_t ink = platform::pixelFromRgb(platform::getSysColor(platform::COLOR_MENUTEXT)) & 0xFFFFFF;
    int32_t faces = 0, inks = 0;
    for (int32_t y = 0; y < shown.height(); ++y)
        for (int32_t x = 0; x < shown.width(); ++x) {
            faces += (shown.at(x, y) & 0xFFFFFF) == face;
            inks += (shown.at(x, y) & 0xFFFFFF) == ink;
        }
    // The background must fill more than half the strip: of 320 by 20 pixels, over 3200. The ink
    // needs only a few pixels, enough to show that titles were drawn.
    EXPECT_GT(faces, shown.width() * shown.height() / 2);
    EXPECT_GT(inks, 10) << "the titles";
    w->close();
}

} // namespace menubar
