#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GKeyCommand.h"
#include "framework/app/GMacroCommand.h"
#include "framework/core/CmClassRecord.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/framework/app/UndoTestSupport.h"

using namespace undotest;

namespace {

// Performs the commands of the category "Test" through a processor: "E..."
// is an undoable edit, "Plain" is handled without an edit, "Refuse" is
// refused; only "Refuse" cannot run now.
class EditHandler : public CmObject
{
public:
    EditHandler(GActionProcessor& processor, std::string& trace) : processor(processor), trace(trace) {}
    int32_t notify(FMessage& message) override
    {
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        if (!action || !action->getCategory().equals("Test"))
            return 0;
        std::string name = action->getName().text();
        if (message.isNamed("CanInterpret"))
            return name == "Refuse" ? -1 : 1;
        if (!message.isNamed("Interpret"))
            return 0;
        fired.push_back(name);
        keys.push_back(action->getInt("KeyCommand"));
        if (name == "Refuse")
            return -1;
        if (name == "Plain")
            return 1;
        platform::advanceClock(1000);
        GAction* edit = editOf(new RecordingExecutor(trace, name, name.c_str()), name.c_str());
        processor.execute(edit);
        edit->removeReference();
        return 1;
    }
    GActionProcessor& processor;
    std::string& trace;
    std::vector<std::string> fired;
    std::vector<int64_t> keys;
};

class Macros : public commandtest::CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        controller = new UController(1);
        manager.addHandler(&handler);
    }
    void TearDown() override
    {
        manager.removeHandler(&handler);
        for (GMacroCommand* macro : owned)
            macro->release();
        delete controller;
        platform::resetWindowSystem();
        CommandFixture::TearDown();
    }
    GCommand* command(const char* name) { return manager.addCommand("Test", name, nullptr); }
    // A macro outside the manager, kept by the test.
    GMacroCommand* macro(const char* name, std::initializer_list<GCommand*> commands, const char* title = "")
    {
        auto* m = new GMacroCommand(name, title);
        for (GCommand* c : commands)
            EXPECT_TRUE(m->addCommand(c));
        owned.push_back(m);
        return m;
    }

    std::string trace;
    GActionProcessor processor;
    EditHandler handler{processor, trace};
    UController* controller = nullptr;
    std::vector<GMacroCommand*> owned;
};

TEST_F(Macros, ThreeEditsBecomeOneEntryThatUndoesInReverse)
{
    GMacroCommand* m = macro("Three", {command("E1"), command("E2"), command("E3")}, "Three Edits");
    EXPECT_EQ(m->fire(0x1000041), 1);
    EXPECT_EQ(handler.fired, (std::vector<std::string>{"E1", "E2", "E3"}));
    EXPECT_EQ(handler.keys, (std::vector<int64_t>{0x1000041, 0x1000041, 0x1000041}));
    ASSERT_EQ(processor.getUndoStack().count(), 1);
    GAction* entry = processor.getTopUndo();
    EXPECT_STREQ(entry->getDescription().text(), "Three Edits");
    EXPECT_STREQ(entry->getCategory().text(), "Macro");
    EXPECT_STREQ(entry->getName().text(), "Three");
    EXPECT_EQ(entry->countSubActions(false), 3);
    EXPECT_EQ(GActionProcessor::recordingAction, nullptr);
    EXPECT_EQ(GActionProcessor::recordingProcessor, nullptr);
    trace.clear();
    processor.undo();
    EXPECT_EQ(trace, "E3:u E2:u E1:u ");
    trace.clear();
    processor.redo();
    EXPECT_EQ(trace, "E1:r E2:r E3:r ");

    // Without a title the group is described by the name.
    GMacroCommand* untitled = macro("Untitled", {command("E4")});
    EXPECT_EQ(untitled->fire(0), 1);
    EXPECT_STREQ(processor.getTopUndo()->getDescription().text(), "Untitled");
}

TEST_F(Macros, ANestedMacroAddsToTheOuterGroupOnly)
{
    GMacroCommand* inner = macro("Inner", {command("E1"), command("E2")});
    GMacroCommand* outer = macro("Outer", {command("E0"), inner, command("E3")});
    EXPECT_EQ(outer->fire(0), 1);
    EXPECT_EQ(handler.fired, (std::vector<std::string>{"E0", "E1", "E2", "E3"}));
    ASSERT_EQ(processor.getUndoStack().count(), 1);
    EXPECT_STREQ(processor.getTopUndo()->getDescription().text(), "Outer");
    EXPECT_EQ(processor.getTopUndo()->countSubActions(true), 4);
    trace.clear();
    processor.undo();
    EXPECT_EQ(trace, "E3:u E2:u E1:u E0:u ");
}

TEST_F(Macros, ARefusedCommandStopsTheReplayAndWhatRanBeforeIsStillOneStep)
{
    GMacroCommand* m = macro("Stops", {command("E1"), command("E2"), command("Refuse"), command("E3")});
    EXPECT_EQ(m->fire(0), 1);
    EXPECT_EQ(handler.fired, (std::vector<std::string>{"E1", "E2", "Refuse"}));
    ASSERT_EQ(processor.getUndoStack().count(), 1);
    EXPECT_EQ(processor.getTopUndo()->countSubActions(false), 2);

    // Nothing recorded: the answer is the last command's.
    handler.fired.clear();
    GMacroCommand* refused = macro("Refused", {command("Plain"), command("Refuse"), command("E4")});
    EXPECT_EQ(refused->fire(0), -1);
    EXPECT_EQ(handler.fired, (std::vector<std::string>{"Plain", "Refuse"}));
    GMacroCommand* plain = macro("Plain Only", {command("Plain"), command("Plain")});
    EXPECT_EQ(plain->fire(0), 1);
    EXPECT_EQ(processor.getUndoStack().count(), 1);
}

TEST_F(Macros, AModalWindowOrAnEmptyListFiresNothing)
{
    GMacroCommand* m = macro("Blocked", {command("E1")});
    auto* dialog = new UWindow(URect(0, 0, 50, 50), 0, FString("dialog"));
    controller->getDesktop()->getPlane(UDesktop::kModalPlane)->addView(dialog);
    EXPECT_EQ(m->fire(0), 0);
    EXPECT_TRUE(handler.fired.empty());
    controller->removeWindow(dialog);
    dialog->release();
    EXPECT_EQ(m->fire(0), 1);

    GMacroCommand* empty = macro("Empty", {});
    EXPECT_EQ(empty->fire(0), 0);
    EXPECT_FALSE(empty->canExecute(nullptr));
    // Offered exactly when the first command is.
    EXPECT_TRUE(m->canExecute(nullptr));
    GMacroCommand* refusing = macro("First Refuses", {command("Refuse"), command("E1")});
    EXPECT_FALSE(refusing->canExecute(nullptr));
}

TEST_F(Macros, EditsThatWouldMakeAMacroHoldItselfAreRefused)
{
    GMacroCommand* a = macro("A", {});
    GMacroCommand* b = macro("B", {});
    GMacroCommand* c = macro("C", {command("E1")});
    EXPECT_FALSE(a->addCommand(a));
    EXPECT_FALSE(a->insertCommandAt(0, a));
    EXPECT_TRUE(a->addCommand(b));
    EXPECT_TRUE(b->addCommand(c));
    // C -> A would close A -> B -> C -> A.
    EXPECT_FALSE(c->addCommand(a));
    EXPECT_FALSE(c->insertCommandAt(1, b));
    EXPECT_EQ(c->getCommandCount(), 1);
    // Not a cycle: a second path to C, and a command held twice.
    EXPECT_TRUE(a->addCommand(c));
    EXPECT_TRUE(c->addCommand(command("E1")));
    EXPECT_EQ(c->getCommandCount(), 2);
    EXPECT_FALSE(a->addCommand(nullptr));
    EXPECT_FALSE(a->insertCommandAt(5, command("E2")));
    EXPECT_TRUE(a->insertCommandAt(0, command("E2")));
    EXPECT_TRUE(a->insertCommandAt(a->getCommandCount(), command("E3")));
    EXPECT_STREQ(a->getCommandAt(0)->getName().text(), "E2");
    EXPECT_STREQ(a->getCommandAt(3)->getName().text(), "E3");
    EXPECT_TRUE(a->removeCommandAt(0));
    EXPECT_FALSE(a->removeCommandAt(3));
    EXPECT_TRUE(a->removeCommand(c));
    EXPECT_FALSE(a->removeCommand(c));
}

TEST_F(Macros, ReplaysNestMostSixteenDeep)
{
    for (int32_t depth : {16, 17}) {
        SCOPED_TRACE(depth);
        handler.fired.clear();
        GCommand* next = command("Plain");
        GMacroCommand* outermost = nullptr;
        for (int32_t i = 0; i < depth; ++i) {
            outermost = macro(("Level " + std::to_string(depth) + "." + std::to_string(i)).c_str(), {next});
            next = outermost;
        }
        int32_t answer = outermost->fire(0);
        if (depth == 16) {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(handler.fired, std::vector<std::string>{"Plain"});
        } else {
            EXPECT_EQ(answer, -1);
            EXPECT_TRUE(handler.fired.empty());
        }
    }
}

TEST_F(Macros, ACommandThatLeavesTheManagerLeavesEveryMacro)
{
    manager.setMacrosEnabled(true);
    GCommand* e1 = command("E1");
    GCommand* e2 = command("E2");
    auto* inner = new GMacroCommand("Inner", nullptr);
    ASSERT_EQ(manager.insertCommand(inner), inner);
    inner->addCommand(e1);
    GMacroCommand* outside = macro("Outside", {e1, e2, e1, inner});

    manager.removeCommand("Test", "E1");
    EXPECT_EQ(outside->getCommandCount(), 2);
    EXPECT_EQ(inner->getCommandCount(), 0);
    EXPECT_EQ(outside->fire(0), 1);
    EXPECT_EQ(handler.fired, std::vector<std::string>{"E2"});

    // A macro that goes leaves the macros that held it.
    manager.removeCommand("Macro", "Inner");
    EXPECT_EQ(outside->getCommandCount(), 1);

    // A whole category, and everything at once.
    GCommand* e3 = command("E3");
    outside->addCommand(e3);
    manager.removeCategory("Test");
    EXPECT_EQ(outside->getCommandCount(), 0);
    outside->addCommand(command("E4"));
    auto* listed = new GMacroCommand("Listed", nullptr);
    manager.insertCommand(listed);
    outside->addCommand(listed);
    manager.removeAllCommands();
    EXPECT_EQ(outside->getCommandCount(), 0);
    EXPECT_EQ(outside->fire(0), 0);
}

TEST_F(Macros, ACopyHoldsTheSameCommandsAndTheFactoryMakesAnEmptyMacro)
{
    GCommand* e1 = command("E1");
    GMacroCommand* m = macro("Copied", {e1, e1});
    CmObject* copy = m->clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<GMacroCommand*>(copy);
    EXPECT_EQ(clone->getCommandCount(), 2);
    EXPECT_EQ(clone->getCommandAt(1), e1);
    EXPECT_STREQ(clone->getCategory().text(), "Macro");
    EXPECT_TRUE(clone->isTypeOf("GCommand"));
    manager.removeCommand("Test", "E1");
    EXPECT_EQ(clone->getCommandCount(), 0);
    copy->release();

    CmObject* made = GMacroCommand::classRecord.createInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isA("GMacroCommand"));
    EXPECT_EQ(static_cast<GMacroCommand*>(made)->getCommandCount(), 0);
    made->release();
}

TEST_F(Macros, AddingAMacroUnderATakenNameBindsTheNewKeyToTheExistingOne)
{
    const UKeyCode ctrlM('m', 0, 4), ctrlN('n', 0, 4), none;
    EXPECT_EQ(manager.addMacroWithKey("Mine", ctrlM), nullptr);
    manager.setMacrosEnabled(true);
    GCommand* mine = manager.addMacroWithKey("Mine", ctrlM);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->isA("GMacroCommand"));
    EXPECT_EQ(manager.findCommand("Macro", "Mine"), mine);
    EXPECT_EQ(mine->getDefaultKeyCount(), 1);
    ASSERT_NE(manager.findKeyCommandByKey(ctrlM), nullptr);
    EXPECT_STREQ(manager.findKeyCommandByKey(ctrlM)->getName().text(), "Mine");

    EXPECT_EQ(manager.addMacroWithKey("Mine", ctrlN), mine);
    EXPECT_EQ(mine->getDefaultKeyCount(), 2);
    ASSERT_NE(manager.findKeyCommandByKey(ctrlN), nullptr);
    EXPECT_STREQ(manager.findKeyCommandByKey(ctrlN)->getName().text(), "Mine");
    // An empty key is neither kept nor bound.
    GCommand* keyless = manager.addMacroWithKey("Keyless", none);
    ASSERT_NE(keyless, nullptr);
    EXPECT_EQ(keyless->getDefaultKeyCount(), 0);

    manager.setClosed(true);
    EXPECT_EQ(manager.addMacroWithKey("Other", ctrlM), nullptr);
    manager.setClosed(false);
}

} // namespace
