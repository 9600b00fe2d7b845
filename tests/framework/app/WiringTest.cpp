#include <gtest/gtest.h>

#include "framework/app/GCommandManager.h"
#include "framework/core/FAttributes.h"
#include "framework/gui/controls/USwitchBase.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/value/GCommandValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/app/CommandTestSupport.h"

namespace {

using commandtest::RecordingHandler;
using commandtest::trace;
using Lines = std::vector<std::string>;

class Wiring : public commandtest::CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        controller = new UController(1);
    }
    void TearDown() override
    {
        delete controller;
        platform::resetWindowSystem();
        CommandFixture::TearDown();
    }
    UController* controller = nullptr;
};

TEST_F(Wiring, CommandValuesFindCommandsByName)
{
    GCommand* copy = manager.addCommand("Edit", "Copy", nullptr);
    EXPECT_EQ(copy, findCommand("Edit", "Copy"));
    EXPECT_EQ(nullptr, findCommand("Edit", "Nothing"));
    GCommandValue value("Edit", "Copy");
    EXPECT_EQ(copy, value.getCommand());
}

class TypingView : public UView
{
public:
    TypingView() : UView(URect(0, 0, 50, 20), FString("field")) { setFocusable(true); }
    bool onKeyDown(const UKeyCode& key) override
    {
        typed += char(key.character);
        return key.character != 0;
    }
    std::string typed;
};

TEST_F(Wiring, KeyCommandsRunInTheMainObjectsTurnAfterTheFocusView)
{
    RecordingHandler handler("handler", 1);
    manager.addHandler(&handler);
    manager.registerCommandWithKey("Edit", "Copy", UKeyCode('c', 0, 4));
    manager.registerCommandWithKey("Transport", "Play", UKeyCode('p', 0, 0));

    // Without a main object nothing answers keys.
    EXPECT_FALSE(controller->onKeyDown(UKeyCode('C', 0, 4)));
    EXPECT_TRUE(trace().empty());

    CmObject main;
    controller->setMainObject(&main);
    EXPECT_TRUE(controller->onKeyDown(UKeyCode('C', 0, 4)));
    EXPECT_EQ(Lines{"handler:Interpret:Edit/Copy"}, trace());
    EXPECT_FALSE(controller->onKeyDown(UKeyCode('q', 0, 4)));

    // A text field with the focus keeps the characters it types, even one bound to a command.
    auto* window = new UWindow(URect(10, 10, 210, 110), UWindow::kTitle, FString("w"));
    auto* field = new TypingView;
    window->addView(field);
    window->show();
    controller->setFocusView(field);
    trace().clear();
    EXPECT_TRUE(controller->onKeyDown(UKeyCode('p', 0, 0)));
    EXPECT_EQ("p", field->typed);
    EXPECT_TRUE(trace().empty());
    controller->setFocusView(reinterpret_cast<UView*>(intptr_t(-1)));
    EXPECT_TRUE(controller->onKeyDown(UKeyCode('p', 0, 0)));
    EXPECT_EQ(Lines{"handler:Interpret:Transport/Play"}, trace());
    window->close();
    controller->setMainObject(nullptr);
}

TEST_F(Wiring, MenuEntriesBoundToCommandsFireThemAndShowTheirKeys)
{
    RecordingHandler handler("handler", 1);
    manager.addHandler(&handler);
    manager.registerCommandWithKey("Edit", "Select All", UKeyCode('a', 0, 4));
    auto* menu = new UMenu("Edit");
    UCommandMenuItem* selectAll = menu->addCommandItem("Edit", "Select All");
    UCommandMenuItem* fresh = menu->addCommandItem("Edit", "Copy"); // made on demand
    UCommandMenuItem* off = menu->addCommandItem("Edit", "Paste");  // a standard command: fixed visibility
    auto* bar = new UMenuBar;
    bar->addMenu(menu);
    controller->setMenuBar(bar);

    GCommand* command = manager.findCommand("Edit", "Select All");
    EXPECT_EQ(command, selectAll->getTarget());
    EXPECT_STREQ("Select All", selectAll->getTitle());
    UKeyCode shown;
    ASSERT_TRUE(selectAll->getKey(shown));
    EXPECT_EQ('A', shown.character);
    EXPECT_EQ(manager.findCommand("Edit", "Copy"), fresh->getTarget());
    EXPECT_FALSE(fresh->getKey(shown));
    EXPECT_TRUE(off->getFlags() & UMenuItem::kFixedVisibility);

    EXPECT_TRUE(selectAll->canSelect());
    EXPECT_TRUE(selectAll->select());
    EXPECT_EQ((Lines{"handler:CanInterpret:Edit/Select All", "handler:Interpret:Edit/Select All"}), trace());

    // Keys read from a file reach the menus.
    auto* file = new FAttributes;
    auto* category = new FAttributes;
    category->setString("Name", "Edit");
    auto* copy = new FAttributes;
    copy->setString("Name", "Copy");
    copy->setString("Key", "Ctrl+K");
    category->addToSubList("Commands", copy);
    auto* all = new FAttributes;
    all->setString("Name", "Select All");
    category->addToSubList("Commands", all);
    file->addToSubList("Categories", category);
    manager.restoreAttributes(*file);
    file->release();
    ASSERT_TRUE(fresh->getKey(shown));
    EXPECT_EQ('K', shown.character);
    EXPECT_EQ(4, shown.modifiers);
    EXPECT_FALSE(selectAll->getKey(shown));

    // A renamed command's entry keeps showing its key.
    manager.renameCommand("Edit", "Copy", "Duplicate");
    ASSERT_TRUE(fresh->getKey(shown));
    EXPECT_EQ('K', shown.character);
}

TEST_F(Wiring, EntriesLetGoOfARemovedCommand)
{
    auto* menu = new UMenu("Edit");
    UCommandMenuItem* item = menu->addCommandItem("Edit", "Copy");
    auto* bar = new UMenuBar;
    bar->addMenu(menu);
    controller->setMenuBar(bar);
    manager.setMacrosEnabled(true);
    manager.addMacro("Mine", nullptr);
    UMenu* macros = manager.createMacroMenu();
    UMenuItem* macroItem = macros->getItem(0);
    macroItem->addRef();
    manager.setMacrosEnabled(false); // the macro menu is not refilled now

    manager.removeCommand("Edit", "Copy");
    EXPECT_EQ(nullptr, item->getTarget());
    EXPECT_FALSE(item->select());
    manager.removeCommand("Macro", "Mine");
    ASSERT_NE(nullptr, cmCast<GCommand>(macroItem->getTarget())); // held by the entry, not freed
    EXPECT_STREQ("Mine", cmCast<GCommand>(macroItem->getTarget())->getName().text());
    macroItem->release();
    manager.removeMacroMenu(macros);
    macros->release();
}

TEST_F(Wiring, SwitchesSendTheirCommandsAsActions)
{
    RecordingHandler handler("handler", 1);
    manager.addHandler(&handler);
    ASSERT_NE(nullptr, USwitchBase::hooks.newAction);
    CmObject* action = USwitchBase::hooks.newAction("View", "Zoom");
    ASSERT_NE(nullptr, cmCast<GAction>(action));
    USwitchBase::hooks.renameAction(action, "View", "Pan");
    EXPECT_EQ(1, USwitchBase::hooks.sendInterpret(action));
    EXPECT_EQ(Lines{"handler:Interpret:View/Pan"}, trace());
    action->release();
}

} // namespace

TEST_F(Wiring, TheTextEditorFindsAndRunsKeyCommands)
{
    RecordingHandler handler("handler", 1);
    manager.addHandler(&handler);
    manager.registerCommandWithKey("Edit", "Find", UKeyCode('f', 0, 4));
    manager.registerCommandWithKey("Edit", "Find", UKeyCode(0, 114, 0)); // F3
    const UKeyCommandHooks& hooks = getKeyCommandHooks();
    ASSERT_TRUE(hooks.findKeys && hooks.executeKey);
    std::vector<UKeyCode> keys;
    hooks.findKeys("Edit", "Find", keys);
    ASSERT_EQ(2u, keys.size());
    EXPECT_TRUE(hooks.executeKey(keys[1]));
    EXPECT_EQ(Lines{"handler:Interpret:Edit/Find"}, trace());
    keys.clear();
    hooks.findKeys("Edit", "Replace", keys);
    EXPECT_TRUE(keys.empty());
}
