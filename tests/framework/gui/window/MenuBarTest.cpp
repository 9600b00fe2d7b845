// The menu bar on the controller's frame window: native bar, commands, highlights and keys.

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"

#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UPlatformMenu.h"
#include "framework/gui/window/UView.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace menubar {

const bool kPinnedFonts = [] {
    setenv("FONTCONFIG_FILE", testsupport::sourcePath("tests/fixtures/draw/fonts.conf").c_str(), 1);
    return true;
}();

// Logs what the entries ask in the order the bar and its window make them ask.
std::vector<std::string> events;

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

class MenuBarFixture : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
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
        UMenu* more = new UMenu("More");
        more->addItem("Deep", 20, &target);
        edit->addItemObject(more);
        bar->addMenu(file);
        bar->addMenu(edit);
    }
    void TearDown() override
    {
        controller->setMenuBar(nullptr);
        bar->release();
        ControllerFixture::TearDown();
    }
    platform::IRect title(int32_t position)
    {
        platform::IRect r{};
        EXPECT_TRUE(platform::getMenuBarItemRect(frame, position, r));
        return r;
    }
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

platform::IPoint middle(const platform::IRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void clickAt(platform::IPoint p)
{
    platform::injectMouseMove(p);
    platform::injectButton(1, true, p);
    platform::injectButton(1, false, p);
}

std::function<void()> pendingStep;
void runPending(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    platform::killTimer(nullptr, id);
    if (auto s = std::move(pendingStep))
        s();
}

TEST_F(MenuBarFixture, AttachedToTheFrameItShowsItsMenusAsTitles)
{
    controller->setMenuBar(bar);
    EXPECT_TRUE(bar->getFlags() & UMenuBar::kAttached);
    ASSERT_NE(bar->getNativeBar(), nullptr);
    auto* native = static_cast<UWin32Menu*>(bar->getNativeBar());
    EXPECT_EQ(platform::getMenu(frame), native->getHandle());
    ASSERT_EQ(platform::getMenuItemCount(native->getHandle()), 2);
    platform::MenuItemInfo info;
    platform::getMenuItemInfo(native->getHandle(), 1, info);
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
    pump();
    // The title's highlight asks the Edit menu's entries, nested ones too, before it opens.
    pendingStep = [&] { clickAt(middle(entry(edit, 0))); };
    platform::setTimer(nullptr, 0, 10, runPending);
    clickAt(middle(title(1)));
    pump();
    EXPECT_EQ(events, (std::vector<std::string>{"MenuCanSelect 11", "MenuCanSelect 20", "MenuSelect 11"}));
}

TEST_F(MenuBarFixture, EditCommandsGoToTheCaptureViewFirst)
{
    bar->attach(nullptr);
    auto* view = new CaptureView;
    controller->setCaptureView(view);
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
        EXPECT_TRUE(bar->onCommand(0, c.item->getNativeID()));
        EXPECT_EQ(events, c.expected);
    }
    // From a control (source not 0), or an id no visible entry has: not handled.
    EXPECT_FALSE(bar->onCommand(1234, copy->getNativeID()));
    copy->setHidden(true);
    EXPECT_FALSE(bar->onCommand(0, copy->getNativeID()));
    controller->setCaptureView(nullptr);
    view->release();
}

TEST_F(MenuBarFixture, WithoutANativeBarTheShortcutsStillWork)
{
    bar->setFlag(UMenuBar::kNoNative, true);
    controller->setMenuBar(bar);
    EXPECT_EQ(bar->getNativeBar(), nullptr);
    EXPECT_EQ(platform::getMenu(frame), nullptr);
    EXPECT_TRUE(bar->matchKey(UKeyCode('s', 0, kModifierCtrl)));
    EXPECT_EQ(events, (std::vector<std::string>{"MenuSelect 4"}));
    EXPECT_TRUE(bar->matchKey(UKeyCode(0, 56, 0))) << "a bare Alt is swallowed";
    EXPECT_FALSE(bar->matchKey(UKeyCode('q', 0, kModifierCtrl)));
}

TEST_F(MenuBarFixture, InsertFindAndRemoveMenus)
{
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
        EXPECT_TRUE(bar->removeMenu(added));
        added->release();
    }
    bar->attach(nullptr);
    auto* help = new UMenu("Help");
    help->addItem("About", 30, &target);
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
    EXPECT_FALSE(edit->canSelect()) << "a menu of a disabled bar";
    bar->setDisabled(false);
    EXPECT_TRUE(edit->canSelect());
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
        EXPECT_EQ(native->getColumnHeight(), m.entryHeight);

        UMenu small("small");
        small.createNative();
        auto* other = static_cast<UWin32Menu*>(small.getNativeMenu());
        UMenuItem* separator = small.addItem(UMenuItem::kSeparatorTitle);
        small.addItem("after");
        small.removeItem(small.getItem(1));
        EXPECT_EQ(other->getColumnHeight(), m.separatorHeight);
        small.removeItem(separator);
        EXPECT_EQ(other->getColumnHeight(), 0);
        small.removeItem(small.addItem(UMenuItem::kSeparatorTitle));
        EXPECT_EQ(other->getColumnHeight(), 0);
    }
    platform::resetWindowSystem();
    platform::setTestMode(false);
}

} // namespace menubar
