// The window manager's commands (registered keys, numbered layouts and
// workspaces by position and by id), its menu selections, the Workspaces
// submenu in every window menu and the window menu's title.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "tests/framework/app/WindowManagerTestSupport.h"

namespace windowmanagermenutest {

// The fixture drives the window manager through messages, as commands and menus do: an action
// wrapped in "Interpret", or a tag in "MenuSelect". Both helpers pass back what notify returns,
// and the tests tell three answers apart: 1 for handled, 0 for not answered, -1 for a menu
// selection refused while the manager is disabled. Each test first builds a known list of layouts
// or workspaces, then sends commands and checks the active index, the lock flag or the menu texts.
class WindowManagerCommands : public windowmanagertest::ManagerFixture
{
protected:
    int32_t interpret(const char* category, const char* name)
    {
        // The message holds a pointer to this local action. Declared first, the action is
        // destroyed last, so the pointer stays valid for the message's whole life.
        GAction action(category, name);
        FMessage message("Interpret");
        message.setObjectAttribute("Action", &action, false);
        return manager->notify(message);
    }
    int32_t select(int32_t tag)
    {
        FMessage message("MenuSelect");
        message.setIntAttribute("Tag", tag);
        return manager->notify(message);
    }
    // Workspaces "W1" ... named by number, the first active.
    void makeWorkspaces(int32_t count)
    {
        // The reset must leave one workspace at index 0, which is renamed here; the loop therefore
        // starts at 1. A count of 3 gives W1, W2, W3 at indices 0 to 2, so a name's number is its
        // index plus one.
        manager->resetWorkspaces(nullptr);
        manager->renameWorkspace(0, FString("W1"));
        for (int32_t i = 1; i < count; ++i) {
            manager->getWorkspaces().append(new UWindowLayout(FString(("W" + std::to_string(i + 1)).c_str()),
                                                              UWindowLayout::kWorkspace));
        }
    }
    // Separators are entries too and come out as "~-~", so positions in the result match getItem's
    // indices.
    static std::vector<std::string> titles(UMenu* menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu->countEntries(); ++i)
            out.emplace_back(menu->getItem(i)->getTitle());
        return out;
    }
};

TEST_F(WindowManagerCommands, InstallRegistersTheWorkspaceCommandsWithTheirKeys)
{
    GCommandManager* commands = GCommandManager::getGlobal();
    struct Case
    {
        const char* name;
        UKeyCode key;
    } const cases[] = {
        {"New", UKeyCode(0, 24, 4)},         {"Lock/Unlock Active Workspace", UKeyCode(0, 24, 2)},
        {"Organize", UKeyCode('W', 0, 0)},   {"Workspace 1", UKeyCode(0, 25, 2)},
        {"Workspace 5", UKeyCode(0, 29, 2)}, {"Workspace 9", UKeyCode(0, 33, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(commands->findCommand("Workspaces", c.name), nullptr);
        // The lookup fills this list and only its first key is compared. The ASSERT on the result
        // stops the test before at(0) could be asked of a failed search.
        CmLinkedList keys;
        ASSERT_TRUE(commands->findKeyCommands("Workspaces", c.name, keys));
        const UKeyCode& key = static_cast<GKeyCommand*>(keys.at(0))->getKey();
        EXPECT_EQ(std::toupper(key.character), c.key.character); // key commands keep letters in lower case
        EXPECT_EQ(key.code, c.key.code);
        EXPECT_EQ(key.modifiers, c.key.modifiers);
    }
    EXPECT_EQ(commands->findCommand("Window Layout", "New"), nullptr); // answered, not registered
    // The command manager's dispatch reaches the installed manager.
    makeWorkspaces(3);
    GAction action("Workspaces", "Workspace 3");
    EXPECT_EQ(commands->sendInterpret(&action), 1);
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 2);
}

TEST_F(WindowManagerCommands, NumberedLayoutCommandsGoByPositionOrById)
{
    for (int i = 0; i < 4; ++i)
        manager->newLayout(false);
    // The layout at index 0 now has id 3 while the third one sits at index 2, so "Layout 3" means
    // a different layout in each mode: index 2 by position, index 0 by id.
    manager->setLayoutId(0, 3);
    manager->setCurrentLayout(nullptr);
    EXPECT_EQ(interpret("Window Layout", "Layout 3"), 1);
    EXPECT_EQ(manager->getCurrentLayoutIndex(), 2);
    manager->setUseLayoutIds(true);
    EXPECT_EQ(interpret("Window Layout", "Layout 3"), 1);
    EXPECT_EQ(manager->getCurrentLayoutIndex(), 0);

    // No number, or 0, is no layout: nothing runs, the command still counts.
    for (const char* name : {"Layout", "Layout ", "Layout 0", "Layout x", "Layouts"}) {
        SCOPED_TRACE(name);
        // Clearing the current layout first makes the -1 below meaningful: a command that wrongly
        // ran a layout would leave its index here.
        manager->setCurrentLayout(nullptr);
        EXPECT_EQ(interpret("Window Layout", name), 1);
        EXPECT_EQ(manager->getCurrentLayoutIndex(), -1);
    }
    EXPECT_EQ(interpret("Window Layout", "Layout 9"), 1); // no such id
    EXPECT_EQ(manager->getCurrentLayoutIndex(), -1);
    // The category decides before the name: a valid layout name under "Edit" is not answered.
    EXPECT_EQ(interpret("Edit", "Layout 1"), 0);
}

TEST_F(WindowManagerCommands, WorkspaceCommandsWithoutANumberActivateTheFirst)
{
    makeWorkspaces(4);
    // With four workspaces no position matches 7, so "Workspace 7" can reach index 3 only by its
    // id.
    manager->setWorkspaceId(3, 7);
    EXPECT_EQ(interpret("Workspaces", "Workspace 2"), 1);
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 1);
    for (const char* name : {"Workspace", "Workspace x", "Something"}) {
        SCOPED_TRACE(name);
        // Starting from index 2 shows that the command itself moves to index 0. Unlike the layout
        // commands, which run nothing without a number, these fall back to the first workspace,
        // even for an unknown name.
        manager->activateWorkspace(2);
        EXPECT_EQ(interpret("Workspaces", name), 1);
        EXPECT_EQ(manager->getActiveWorkspaceIndex(), 0);
    }
    manager->setUseLayoutIds(true);
    EXPECT_EQ(interpret("Workspaces", "Workspace 7"), 1);
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 3);

    EXPECT_EQ(interpret("Workspaces", "Lock/Unlock Active Workspace"), 1);
    EXPECT_TRUE(manager->getWorkspace(3)->isLocked());

    // Menu selections: a workspace by its tag, the lock of the active one.
    EXPECT_EQ(select(UWindowManager::kTagFirstWorkspace + 1), 1);
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 1);
    EXPECT_EQ(select(UWindowManager::kTagLockWorkspace), 1);
    EXPECT_TRUE(manager->getWorkspace(1)->isLocked());
    EXPECT_EQ(select(4000), 1);

    // Disabled: Interpret is not answered and menu selections are refused.
    manager->disable();
    EXPECT_EQ(interpret("Workspaces", "Workspace 3"), 0);
    EXPECT_EQ(select(UWindowManager::kTagFirstWorkspace + 2), -1);
    EXPECT_EQ(manager->getActiveWorkspaceIndex(), 1);
    FMessage other("Idle");
    // The manager is enabled again before the message is sent, so the 0 comes from the unknown
    // message name and not from the disabled state.
    manager->enable();
    EXPECT_EQ(manager->notify(other), 0);
}

TEST_F(WindowManagerCommands, TheWorkspacesMenuListsNineAndThenMore)
{
    makeWorkspaces(10);
    // Locking and activating index 2 shows in three places: the first item reads "Unlock", the
    // number gets a dot as "(3.)", and item 6 is checked.
    manager->getWorkspace(2)->setFlag(UWindowLayout::kLocked, true);
    manager->activateWorkspace(2);
    UMenu* menu = manager->createWorkspacesMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(std::string(menu->getTitle()), "Workspaces");
    EXPECT_TRUE(menu->getFlags() & UMenuItem::kNoTidy);
    // Three commands and a separator come first, so the workspace at index i is item 4 + i; the
    // tenth has no item of its own and is covered by "More...", which carries the same tag as
    // "Organize...".
    const std::vector<std::string> expected = {
        "Unlock Active Workspace", "New Workspace", "Organize...", "~-~", "(1) - W1", "(2) - W2", "(3.) - W3",
        "(4) - W4", "(5) - W5", "(6) - W6", "(7) - W7", "(8) - W8", "(9) - W9", "More..."};
    EXPECT_EQ(titles(menu), expected);
    EXPECT_EQ(menu->getItem(0)->getTag(), UWindowManager::kTagLockWorkspace);
    EXPECT_EQ(menu->getItem(1)->getTag(), UWindowManager::kTagNewWorkspace);
    EXPECT_EQ(menu->getItem(2)->getTag(), UWindowManager::kTagOrganize);
    EXPECT_EQ(menu->getItem(4)->getTag(), 1026);
    EXPECT_EQ(menu->getItem(12)->getTag(), 1034);
    EXPECT_EQ(menu->getItem(13)->getTag(), UWindowManager::kTagOrganize);
    EXPECT_TRUE(menu->getItem(6)->isChecked());
    EXPECT_FALSE(menu->getItem(5)->isChecked());
    // Without a GApplication the items reach the manager by their tags.
    EXPECT_EQ(menu->getItem(4)->getTarget(), manager);

    // A change refills it; a disabled manager leaves it empty and disabled.
    manager->renameWorkspace(0, FString("First"));
    EXPECT_EQ(titles(menu)[4], "(1) - First");
    manager->disable();
    EXPECT_EQ(menu->countEntries(), 0);
    EXPECT_FALSE(menu->isEnabled());
    manager->enable();
    EXPECT_TRUE(menu->isEnabled());
    // The kept menu goes: the manager forgets it and updates without it.
    menu->release();
    manager->renameWorkspace(0, FString("Again"));

    // Without an active workspace the lock item is disabled.
    UWindowManager::destroyInstance();
    // The fixture's pointer must be replaced, since the old instance is gone. The new manager has
    // no workspaces, so the menu ends at its separator.
    manager = UWindowManager::instance();
    manager->enable();
    UMenu* plain = manager->createWorkspacesMenu();
    EXPECT_EQ(titles(plain), (std::vector<std::string>{"Lock Active Workspace", "New Workspace", "Organize...", "~-~"}));
    EXPECT_FALSE(plain->getItem(0)->isEnabled());
    plain->release();
}

TEST_F(WindowManagerCommands, WindowMenusGetTheSubmenuAndTheActiveWorkspaceInTheirTitle)
{
    makeWorkspaces(4);
    UWindow* window = openDoc("doc", URect(10, 10, 300, 200));
    auto* bar = new UMenuBar();
    ASSERT_TRUE(bar->createWindowMenu());
    UWindowMenu* windowMenu = bar->getWindowMenu();
    // The submenu comes after the fixed entries and before "Windows...", the last before the list of windows.
    EXPECT_EQ(windowMenu->getItem(windowMenu->getFirstWindowEntry() - 1)->getTag(), UWindowMenu::kWindowsBrowser);
    UMenuItem* last = windowMenu->getItem(windowMenu->getFirstWindowEntry() - 2);
    ASSERT_NE(last->getSubMenu(), nullptr);
    EXPECT_EQ(std::string(last->getTitle()), "Workspaces");
    window->setMenu(bar);
    // The test gives up its own reference once the window has the bar; windowMenu and last are
    // used further on and stay valid only while the window keeps it.
    bar->release();

    manager->getWorkspace(2)->setFlag(UWindowLayout::kLocked, true);
    manager->activateWorkspace(2);
    // The title shows the index plus one, with a dot when that workspace is locked: locked index 2
    // gives "(3.)", unlocked index 1 gives "(2)".
    EXPECT_EQ(std::string(windowMenu->getTitle()), "Window (3.)");
    EXPECT_EQ(std::string(last->getSubMenu()->getItem(0)->getTitle()), "Unlock Active Workspace");
    manager->activateWorkspace(1);
    EXPECT_EQ(std::string(windowMenu->getTitle()), "Window (2)");
    manager->disable();
    EXPECT_EQ(std::string(windowMenu->getTitle()), "Window");
    EXPECT_EQ(last->getSubMenu()->countEntries(), 0);
    manager->enable();
    // The window and its menus go before the manager.
    window->destroy();
    // A rename refreshes the menus the manager knows, so this call would touch destroyed ones had
    // they not been forgotten.
    manager->renameWorkspace(0, FString("after"));
}

} // namespace windowmanagermenutest
