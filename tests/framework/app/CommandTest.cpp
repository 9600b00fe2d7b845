/*
 * Exercises commands and their manager through the one global GCommandManager, which the fixture
 * empties and reopens around each test. A command that is fired or asked whether it can run sends
 * a message to the manager's handlers, and the handlers' answer comes back as the result.
 * RecordingHandler objects write what they receive to the shared trace(), so the tests compare
 * both the return value and the number of messages sent. Handlers are mostly stack objects, while
 * commands, categories and key bindings belong to the manager's tables and last until they are
 * removed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/app/GCommand.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UMenu.h"
#include "tests/framework/app/CommandTestSupport.h"

namespace {

using commandtest::RecordingHandler;
using commandtest::trace;

class Commands : public commandtest::CommandFixture
{
};

// A null title falls back to the command's name, while an empty string counts as a title and stays
// empty. The description a handler receives still falls back to the name, as "Blank" shows.
TEST_F(Commands, TitlesDescriptionsAndKeyAttribute)
{
    RecordingHandler handler("h", 1);
    manager.addHandler(&handler);

    GCommand* named = manager.addCommand("Edit", "Select All", nullptr);
    EXPECT_STREQ("Select All", named->getTitle().text());
    GCommand* blank = manager.addCommand("Edit", "Blank", "");
    EXPECT_STREQ("", blank->getTitle().text());

    // The handler answers 1 and fire() passes that on. With key 0 the action carries no
    // "KeyCommand" attribute at all, which is why the handler notes its presence apart from its
    // value.
    EXPECT_EQ(1, blank->fire(0));
    EXPECT_EQ("Blank", handler.lastDescription);
    EXPECT_FALSE(handler.hadKeyCommand);
    const int32_t packed = UKeyCode('a', 0, 4).toInt();
    EXPECT_EQ(1, named->fire(packed));
    EXPECT_EQ("Select All", handler.lastDescription);
    EXPECT_TRUE(handler.hadKeyCommand);
    EXPECT_EQ(packed, handler.lastKeyCommand);
    // One line for each fire(): firing sends "Interpret" without asking "CanInterpret" first.
    ASSERT_EQ(2u, trace().size());
    EXPECT_EQ("h:Interpret:Edit/Select All", trace()[1]);
}

TEST_F(Commands, LastCommandRecordSkipsFileCommandsAndKeyCommands)
{
    // These commands are never registered with the manager. The last-command record is static to
    // GCommand, so firing a loose command is enough to change it.
    GCommand paste("Edit", "Paste", nullptr);
    GCommand save("File", "Save", nullptr);
    GCommand keys("Options", "Key Commands", nullptr);
    paste.fire(0);
    EXPECT_STREQ("Paste", GCommand::getLastCommand().getName().text());
    // Neither File/Save nor Options/Key Commands may replace the record, so both category and name
    // must still read Edit/Paste afterwards.
    save.fire(0);
    keys.fire(0);
    EXPECT_STREQ("Edit", GCommand::getLastCommand().getCategory().text());
    EXPECT_STREQ("Paste", GCommand::getLastCommand().getName().text());
    // A disabled command still becomes the last one but is refused.
    GCommand off("Edit", "Off", nullptr);
    off.setEnabled(false);
    EXPECT_EQ(-1, off.fire(0));
    EXPECT_STREQ("Off", GCommand::getLastCommand().getName().text());
    EXPECT_TRUE(trace().empty());
}

// Availability depends on category, name and flags together. The name is matched with its case, so
// "Copy" is unavailable where "copy" is available, and Select All needs more than flag 1: it
// passes with 3 and fails with 1.
TEST_F(Commands, AvailabilityOfStandardCommands)
{
    const struct
    {
        const char* category;
        const char* name;
        int32_t flags;
        bool available;
    } cases[] = {
        {"Edit", "Copy", 3, false},       {"Edit", "Select All", 3, true}, {"File", "Save As", 3, false},
        {"File", "Export", 3, true},      {"Edit", "Select All", 1, false}, {"Edit", "copy", 3, true},
        {"Macro", "Quit", 3, true},
    };
    for (const auto& c : cases) {
        GCommand command(c.category, c.name, nullptr);
        command.setFlags(c.flags);
        EXPECT_EQ(c.available, command.getAvailability()) << c.category << "/" << c.name << " " << c.flags;
    }
    // updateEnabled() returns whether it took the new state. For Edit/Copy it returns false and
    // leaves the command enabled; for Edit/Select All it returns true and the state follows the
    // argument both ways.
    GCommand copy("Edit", "Copy", nullptr);
    EXPECT_FALSE(copy.updateEnabled(false));
    EXPECT_TRUE(copy.isEnabled());
    GCommand other("Edit", "Select All", nullptr);
    EXPECT_TRUE(other.updateEnabled(false));
    EXPECT_FALSE(other.isEnabled());
    EXPECT_TRUE(other.updateEnabled(true));
    EXPECT_TRUE(other.isEnabled());
}

TEST_F(Commands, DefaultKeysAndCopies)
{
    // A key with all three parts zero is not stored as a default. A key with modifiers alone is,
    // so the next command counts 1.
    GCommand none("Edit", "A", UKeyCode(0, 0, 0));
    EXPECT_EQ(0, none.getDefaultKeyCount());
    GCommand ctrl("Edit", "B", UKeyCode(0, 0, 4));
    ASSERT_EQ(1, ctrl.getDefaultKeyCount());
    EXPECT_EQ(4, ctrl.getDefaultKeyAt(0).modifiers);
    // An index outside the list, above or below, gives an empty key instead of failing. Only index
    // 0 is valid here.
    const UKeyCode outside = ctrl.getDefaultKeyAt(1);
    EXPECT_EQ(0, outside.character | outside.code | outside.modifiers);
    EXPECT_EQ(0, ctrl.getDefaultKeyAt(-1).modifiers);

    ctrl.addDefaultKey(UKeyCode('x', 0, 0));
    // Assigning a command to itself must keep its keys. A copy that cleared the target list before
    // reading the source would leave 0 instead of 2.
    ctrl.assign(ctrl);
    EXPECT_EQ(2, ctrl.getDefaultKeyCount());
    GCommand copy(ctrl);
    EXPECT_EQ(2, copy.getDefaultKeyCount());
    // assign() replaces the whole identity: the command made as "A" with no keys becomes "B" with
    // two.
    none.assign(ctrl);
    EXPECT_STREQ("B", none.getName().text());
    EXPECT_EQ(2, none.getDefaultKeyCount());

    // Both parts must match with their case for a command to be barred from macros: "undo" in Edit
    // and "Undo" in File are allowed.
    EXPECT_FALSE(GCommand::isAllowedInMacro("Edit", "Undo"));
    EXPECT_FALSE(GCommand::isAllowedInMacro("Edit", "Redo"));
    EXPECT_TRUE(GCommand::isAllowedInMacro("Edit", "undo"));
    EXPECT_TRUE(GCommand::isAllowedInMacro("File", "Undo"));
}

// "MenuCanSelect" turns into a question to the handlers and "MenuSelect" into a fire. An
// unanswered question gives -1, not 0, because 0 is the reply to a message the command doesn't
// know, such as "Other".
TEST_F(Commands, MenuMessagesAndValues)
{
    RecordingHandler nobody("h", 0);
    manager.addHandler(&nobody);
    GCommand* command = manager.addCommand("Edit", "Thing", nullptr);
    FMessage can("MenuCanSelect");
    EXPECT_EQ(-1, command->notify(can));
    nobody.answer = 1;
    EXPECT_EQ(1, command->notify(can));
    FMessage select("MenuSelect");
    EXPECT_EQ(1, command->notify(select));
    FMessage other("Other");
    EXPECT_EQ(0, command->notify(other));
    // Two questions and one fire; "Other" reached no handler.
    EXPECT_EQ(3u, trace().size());

    // A value that reports a non-zero value fires; zero does not.
    UValue value;
    command->update(&value, 1);
    EXPECT_EQ(3u, trace().size());
    value.setValue(1);
    command->update(&value, 1);
    EXPECT_EQ(4u, trace().size());
    // The sender must be a value: the command passed as its own sender fires nothing, so the trace
    // stays at 4.
    command->update(command, 1);
    EXPECT_EQ(4u, trace().size());
}

TEST_F(Commands, CanExecuteHandsTheMenuItemOn)
{
    // Keeps the menu item found on the action it is asked about, and answers yes so that the
    // command counts as executable.
    struct ItemSeer : CmObject
    {
        CmObject* seen = nullptr;
        int32_t notify(FMessage& m) override
        {
            if (!m.isNamed("CanInterpret"))
                return 0;
            seen = cmCast<GAction>(m.getObjectAttribute("Action"))->getObject("CommandMenuItem");
            return 1;
        }
    } seer;
    manager.addHandler(&seer);
    GCommand* command = manager.addCommand("Edit", "Thing", nullptr);
    UCommandMenuItem item("Thing", 0, command);
    FMessage can("MenuCanSelect");
    can.setObjectAttribute("MenuItem", &item, false);
    EXPECT_EQ(1, command->notify(can));
    EXPECT_EQ(&item, seer.seen);
    // Asking without an item has to overwrite what the handler saw, so the item of the previous
    // question must not linger on the action.
    EXPECT_TRUE(command->canExecute(nullptr));
    EXPECT_EQ(nullptr, seer.seen);
}

// addCommand() returns an existing command of that category and name, while createCommand() makes
// another one beside it. Lookup then gives the first of the two.
TEST_F(Commands, RegistrationFindsCreatesAndRefusesWhenClosed)
{
    GCommand* open = manager.addCommand("File", "Open", nullptr);
    EXPECT_EQ(open, manager.addCommand("File", "Open", nullptr));
    GCommand* second = manager.createCommand("File", "Open", nullptr, nullptr);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(open, second);
    EXPECT_EQ(2, manager.findCategory("File")->getCommandCount());
    EXPECT_EQ(open, manager.findCommand("File", "Open"));
    EXPECT_EQ(nullptr, manager.findCommand("File", "Missing"));
    EXPECT_EQ(nullptr, manager.findCommand("Nothing", "Open"));

    // A second category of the same name is never searched.
    EXPECT_TRUE(manager.addCategory("File"));
    EXPECT_EQ(2, manager.getCategoryCount());

    // The iterators walk categories and commands in order.
    std::unique_ptr<CmIterator> categories(manager.newCategoryIterator());
    // next() returns the element at the position and then steps on, so done() turns true only
    // after the last one has been handed out. current() reads without stepping.
    EXPECT_EQ(manager.getCategoryAt(0), categories->next());
    EXPECT_EQ(manager.getCategoryAt(1), categories->next());
    EXPECT_TRUE(categories->done());
    std::unique_ptr<CmIterator> commands(manager.findCategory("File")->newCommandIterator());
    EXPECT_EQ(open, commands->next());
    EXPECT_EQ(second, commands->current());
    EXPECT_EQ(second, commands->next());
    EXPECT_TRUE(commands->done());
    // previous() mirrors next(): it returns the last command and leaves the iterator on the one
    // before it.
    commands->last();
    EXPECT_EQ(second, commands->previous());
    EXPECT_EQ(open, commands->current());

    // Closing stops anything new from being added, but addCommand() still finds what is there.
    manager.setClosed(true);
    EXPECT_EQ(nullptr, manager.addCommand("File", "New", nullptr));
    EXPECT_EQ(open, manager.addCommand("File", "Open", nullptr));
    EXPECT_FALSE(manager.addCategory("Other"));
    EXPECT_FALSE(manager.addKeyCommand("File", "Open", UKeyCode('o', 0, 4)));
    // A refused insert does not take the reference, so the caller has to release the command.
    GCommand* own = new GCommand("File", "Own", nullptr);
    EXPECT_EQ(nullptr, manager.insertCommand(own));
    own->release(); // still the caller's
    manager.removeCommand("File", "Open"); // removing goes on
    EXPECT_EQ(second, manager.findCommand("File", "Open"));
    manager.setClosed(false);

    // One of the two "File" categories goes, as the count falling from 2 to 1 shows, yet the
    // result is false. Don't read the result as "nothing was removed".
    EXPECT_FALSE(manager.removeCategory("File"));
    EXPECT_EQ(1, manager.getCategoryCount());
}

// 'k' and 'K' with the same modifiers are one key for binding. First gets it, Second keeps its key
// as a default without a binding, and Plain has an empty key, so one binding results from three
// entries.
TEST_F(Commands, TablesNeverTakeAKeyFromAnEarlierBinding)
{
    const GCommandManager::TableEntry table[] = {
        {"Edit", "First", UKeyCode('k', 0, 4)},
        {"Edit", "Second", UKeyCode('K', 0, 4)},
        {"Edit", "Plain", UKeyCode()},
    };
    manager.addCommands(table, 3);
    ASSERT_NE(nullptr, manager.findCommand("Edit", "Second"));
    EXPECT_EQ(1, manager.getKeyCommandCount());
    EXPECT_STREQ("First", manager.findKeyCommandByKey(UKeyCode('k', 0, 4))->getName().text());
    EXPECT_EQ(1, manager.findCommand("Edit", "Second")->getDefaultKeyCount());

    // Again for existing commands: the key joins the defaults, the binding stays.
    const GCommandManager::TableEntry again[] = {{"Edit", "Second", UKeyCode('k', 0, 4)},
                                                 {"Edit", "Plain", UKeyCode(0, 0, 2)}};
    // Second's defaults grow from 1 to 2, so 'K' and 'k' are kept as separate defaults although
    // they are the same key for binding.
    manager.addCommands(again, 2);
    EXPECT_EQ(2, manager.findCommand("Edit", "Second")->getDefaultKeyCount());
    EXPECT_EQ(1, manager.findCommand("Edit", "Plain")->getDefaultKeyCount());
    EXPECT_STREQ("First", manager.findKeyCommandByKey(UKeyCode('k', 0, 4))->getName().text());
}

TEST_F(Commands, RemovingRenamingAndRemovingAll)
{
    // Two keys for one command make two bindings, so three calls give three bindings for two
    // commands.
    manager.registerCommandWithKey("Edit", "Cut", UKeyCode('x', 0, 4));
    manager.registerCommandWithKey("Edit", "Cut", UKeyCode(0, 22, 1));
    manager.registerCommandWithKey("Edit", "Copy", UKeyCode('c', 0, 4));
    EXPECT_EQ(3, manager.getKeyCommandCount());

    // The bindings must follow the new name, and so must the title, which was not set separately.
    manager.renameCommand("Edit", "Cut", "Snip");
    GCommand* snip = manager.findCommand("Edit", "Snip");
    ASSERT_NE(nullptr, snip);
    EXPECT_STREQ("Snip", snip->getTitle().text());
    CmLinkedList keys;
    EXPECT_TRUE(manager.findKeyCommands("Edit", "Snip", keys));
    EXPECT_EQ(2, keys.count());
    // Still in order: Copy before Snip.
    EXPECT_STREQ("Copy", manager.getKeyCommandAt(0)->getName().text());

    // Removing the command drops both of its bindings, taking the count from 3 to 1. Removing an
    // unknown command or category does nothing.
    manager.removeCommand("Edit", "Snip");
    EXPECT_EQ(nullptr, manager.findCommand("Edit", "Snip"));
    EXPECT_EQ(1, manager.getKeyCommandCount());
    manager.removeCommand("Edit", "Missing");
    manager.removeCommand("Nothing", "Copy");

    manager.removeAllCommands();
    EXPECT_EQ(0, manager.getCategoryCount());
    EXPECT_EQ(0, manager.getKeyCommandCount());
}

TEST_F(Commands, MacroMenusFollowTheMacroCategoryOnlyWithTheFlag)
{
    // Without the macro flag no menu is made, so callers must expect null.
    EXPECT_EQ(nullptr, manager.createMacroMenu());
    manager.setMacrosEnabled(true);
    manager.addCommand("Macro", "One", nullptr);
    manager.addKeyCommand("Macro", "One", UKeyCode('m', 0, 4));
    UMenu* menu = manager.createMacroMenu();
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(1, menu->countEntries());
    UKeyCode shown;
    // The key was bound as 'm', but the menu item gives it back in upper case for display.
    ASSERT_TRUE(static_cast<UCommandMenuItem*>(menu->getItem(0))->getKey(shown));
    EXPECT_EQ('M', shown.character);

    manager.addCommand("Macro", "Two", nullptr);
    // The menu made earlier is refilled when a macro is removed, so the caller needn't create a
    // new one.
    manager.removeCommand("Macro", "One");
    ASSERT_EQ(1, menu->countEntries());
    EXPECT_STREQ("Two", menu->getItem(0)->getTitle());

    manager.addCommand("Macro", "Three", nullptr);
    manager.setMacrosEnabled(false);
    manager.removeCommand("Macro", "Two");
    EXPECT_EQ(1, menu->countEntries()); // not refilled without the flag
    manager.setMacrosEnabled(true);
    // The removal happened while the flag was off, so the menu is brought up to date by hand. The
    // title tells the result, since one entry would be counted for Two or Three alike.
    manager.refreshMacroMenus();
    EXPECT_STREQ("Three", menu->getItem(0)->getTitle());

    // This only unregisters the menu, and a second call finds nothing. The caller's own reference
    // remains and is released below.
    EXPECT_TRUE(manager.removeMacroMenu(menu));
    EXPECT_FALSE(manager.removeMacroMenu(menu));
    menu->release();
}

TEST_F(Commands, HandlersAreListedOnceAndSearchedDeep)
{
    RecordingHandler a("a", 0);
    // Adding a handler again succeeds without listing it twice. The count is 2 because the global
    // manager is its own first handler, at index 0.
    EXPECT_TRUE(manager.addHandler(&a));
    EXPECT_TRUE(manager.addHandler(&a));
    EXPECT_EQ(2, manager.getHandlerCount());
    EXPECT_EQ(&manager, manager.getHandlerAt(0));

    GCommandManager inner;
    EXPECT_FALSE(inner.isGlobal());
    EXPECT_EQ(0, inner.getHandlerCount());
    RecordingHandler deep("deep", 0);
    inner.addHandler(&deep);
    manager.addHandler(&inner);
    // The deep calls also look inside managers that are handlers themselves: deep sits in inner,
    // not directly in manager.
    EXPECT_TRUE(manager.hasHandlerDeep(&deep));
    EXPECT_TRUE(manager.removeHandlerDeep(&deep));
    EXPECT_FALSE(manager.hasHandlerDeep(&deep));
    EXPECT_FALSE(manager.removeHandler(&deep));
    // inner and a live on the stack, so they leave the global manager's list before the test ends.
    EXPECT_TRUE(manager.removeHandler(&inner));
    EXPECT_TRUE(manager.removeHandler(&a));

    // Only the global manager ignores counting: a made one goes with its last reference.
    EXPECT_EQ(1u, manager.release());
    CmObject* made = GCommandManager::classRecord.createInstance();
    ASSERT_NE(nullptr, cmCast<GCommandManager>(made));
    // A new instance starts with one reference, so the counts run 2, then 1, and the last release
    // destroys it.
    EXPECT_EQ(2u, made->addRef());
    EXPECT_EQ(1u, made->release());
    made->release(); // the leak check would report it otherwise
    manager.addCommand("Edit", "Copy", nullptr);
    // The clone holds its own command objects, so changing or removing one there leaves the global
    // manager's alone. It is counted normally and must be released.
    auto* copy = static_cast<GCommandManager*>(manager.clone());
    EXPECT_FALSE(copy->isGlobal());
    EXPECT_NE(nullptr, copy->findCommand("Edit", "Copy"));
    EXPECT_NE(manager.findCommand("Edit", "Copy"), copy->findCommand("Edit", "Copy"));
    copy->release();
}

} // namespace
