/*
 * Calls the command manager through its ICommandManager face and compares the result codes with
 * what the manager itself holds afterwards. The fixture queries the face once per test, and
 * commands are added either through it or directly on the manager. Outside handlers log the calls
 * that reach them, which shows how far a command travelled along the chain. The handlers are
 * locals that the manager points to, so the tests take them out again through the face before they
 * go out of scope.
 */
#include <gtest/gtest.h>

#include "framework/app/ICommandManager.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/gui/window/IGuiServices.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/framework/app/OutsideHandlerSupport.h"

namespace {

using commandtest::OutsideHandler;
using commandtest::RecordingHandler;
using commandtest::trace;
using Lines = std::vector<std::string>;

class OutsideInterface : public commandtest::CommandFixture
{
protected:
    ICommandManager* face = nullptr;
    void SetUp() override
    {
        CommandFixture::SetUp();
        void* object = nullptr;
        ASSERT_EQ(kResultOk, manager.queryInterface(ICommandManager::kIID, &object));
        face = static_cast<ICommandManager*>(object);
    }
};

TEST_F(OutsideInterface, TheHostClassAndTheQueryAnswerTheGlobalFace)
{
    EXPECT_EQ(face, manager.getFace());
    EXPECT_EQ(static_cast<FUnknown*>(face), createHostClassInstance(ICommandManager::kIID));
    // The face is not counted: addRef and release both answer 1, so the pointer that SetUp queried
    // needs no release.
    EXPECT_EQ(1u, face->addRef());
    EXPECT_EQ(1u, face->release());
    void* self = nullptr;
    // The null id leads back to the manager object itself, not to its outside face.
    EXPECT_EQ(kResultOk, face->queryInterface(kNullIID, &self));
    EXPECT_EQ(&manager, self);
}

TEST_F(OutsideInterface, RegisterClearsTheStaticMenuState)
{
    GCommand* framework = manager.addCommand("Edit", "Copy", nullptr);
    EXPECT_TRUE(framework->hasStaticMenuState());
    // The command exists already, so registering it keeps the same object and only drops its
    // static menu state.
    EXPECT_EQ(kResultOk, face->registerCommand("Edit", "Copy"));
    EXPECT_FALSE(framework->hasStaticMenuState());
    EXPECT_EQ(kResultOk, face->registerCommand("Plug", "New One"));
    GCommand* made = manager.findCommand("Plug", "New One");
    ASSERT_NE(nullptr, made);
    // A command made by registering takes its name as its title.
    EXPECT_STREQ("New One", made->getTitle().text());
    EXPECT_FALSE(made->hasStaticMenuState());
    // A closed manager refuses new commands with kResultFalse, but registering one that exists
    // still succeeds.
    manager.setClosed(true);
    EXPECT_EQ(kResultFalse, face->registerCommand("Plug", "Closed"));
    EXPECT_EQ(kResultOk, face->registerCommand("Plug", "New One"));
    manager.setClosed(false);
    EXPECT_EQ(kResultOk, face->removeCommand("Plug", "New One"));
    EXPECT_EQ(nullptr, manager.findCommand("Plug", "New One"));
    // Removing a command that was never there counts as success.
    EXPECT_EQ(kResultOk, face->removeCommand("Plug", "Never"));
}

TEST_F(OutsideInterface, HandlersAreWrappedOncePerAddAndRemovedOneAtATime)
{
    OutsideHandler handler(kResultOk);
    EXPECT_EQ(kResultOk, face->addCommandHandler(&handler));
    EXPECT_EQ(kResultOk, face->addCommandHandler(&handler));
    // One handler is in the manager before the test adds any, so two adds make three. The same
    // handler added twice gets two wrappers, each holding a reference: 1 of its own + 2 = 3.
    EXPECT_EQ(3, manager.getHandlerCount());
    EXPECT_EQ(3, handler.references.load());
    EXPECT_EQ(kResultOk, face->removeCommandHandler(&handler));
    EXPECT_EQ(2, manager.getHandlerCount());
    EXPECT_EQ(2, handler.references.load());
    EXPECT_EQ(kResultOk, face->removeCommandHandler(&handler));
    // Both wrappers are gone by now, so a third removal finds nothing and leaves the count at 1.
    EXPECT_EQ(kResultFalse, face->removeCommandHandler(&handler));
    EXPECT_EQ(1, handler.references.load());
}

TEST_F(OutsideInterface, HandlerAnswersDecideTheChain)
{
    OutsideHandler outside(kResultFalse);
    RecordingHandler after("after", 1);
    face->addCommandHandler(&outside);
    manager.addHandler(&after);
    manager.addCommand("Edit", "Copy", nullptr);

    // Only kResultOk and kResultFailed stop the chain. With any other answer listed here the
    // command goes on to the second handler, whose 1 turns the result into kResultOk.
    const struct
    {
        tresult outsideAnswer;
        tresult executeAnswer;
        bool reachesAfter;
    } cases[] = {
        {kResultFalse, kResultOk, true},  // not handled: the next handler performs
        {kResultOk, kResultOk, false},    // performed
        {kResultFailed, kResultFailed, false}, // refused
        {kInvalidArgument, kResultOk, true},
    };
    for (const auto& c : cases) {
        outside.answer = c.outsideAnswer;
        // The trace is shared and keeps growing, so it is emptied here; a line in it afterwards
        // means that the second handler ran in this case.
        trace().clear();
        EXPECT_EQ(c.executeAnswer, face->executeCommand("Edit", "Copy")) << c.outsideAnswer;
        EXPECT_EQ(Lines{"do Edit/Copy"}, outside.takeCalls());
        EXPECT_EQ(c.reachesAfter, !trace().empty()) << c.outsideAnswer;
    }
    // Nobody performs: 1. A command that does not exist is fired all the same.
    after.answer = 0;
    outside.answer = kResultFalse;
    EXPECT_EQ(kResultFalse, face->executeCommand("Edit", "Copy"));
    outside.answer = kResultOk;
    EXPECT_EQ(kResultOk, face->executeCommand("Plug", "Unknown"));
    // The log was not taken between the two calls, so both executions are in it. Firing the
    // unknown command did not add it to the manager.
    EXPECT_EQ((Lines{"do Edit/Copy", "do Plug/Unknown"}), outside.takeCalls());
    EXPECT_EQ(nullptr, manager.findCommand("Plug", "Unknown"));

    EXPECT_EQ(kResultOk, face->canExecuteCommand("Plug", "Unknown"));
    outside.answer = kResultFailed;
    // A refusal comes out of a check as kResultFalse, while executeCommand passes the same answer
    // on as kResultFailed.
    EXPECT_EQ(kResultFalse, face->canExecuteCommand("Edit", "Copy"));
    EXPECT_EQ((Lines{"check Plug/Unknown", "check Edit/Copy"}), outside.takeCalls());
    // Disabled: refused.
    manager.findCommand("Edit", "Copy")->setEnabled(false);
    EXPECT_EQ(kResultFailed, face->executeCommand("Edit", "Copy"));
    face->removeCommandHandler(&outside);
}

TEST_F(OutsideInterface, EditorHandlersClaimActionsFirst)
{
    OutsideHandler plain(kResultOk, false), editor(kResultOk, true);
    face->addCommandHandler(&plain);
    face->addCommandHandler(&editor);
    GAction action("Edit", "Paste");
    FMessage interpret("Interpret");
    interpret.setObjectAttribute("Action", &action, false);
    // The plain handler has no editor face and is passed over without a call. The other one is
    // first asked whether it can handle the action and then performs it, so two lines are logged.
    EXPECT_TRUE(manager.askEditorHandlers(interpret));
    EXPECT_TRUE(plain.takeCalls().empty());
    EXPECT_EQ((Lines{"editor Edit/Paste", "do Edit/Paste"}), editor.takeCalls());
    EXPECT_EQ(2, editor.references.load()); // the editor face was given back

    editor.answer = kResultFalse;
    // Claiming the action is not enough: the handler said yes to the editor question but did not
    // perform the command.
    EXPECT_FALSE(manager.askEditorHandlers(interpret));
    editor.editorAnswer = kResultFalse;
    // Empties the log of the previous question, so that the next check sees only the new one. A
    // handler that declines the editor question is not asked to perform.
    editor.takeCalls();
    EXPECT_FALSE(manager.askEditorHandlers(interpret));
    EXPECT_EQ(Lines{"editor Edit/Paste"}, editor.takeCalls());
    FMessage bare("Interpret");
    // A message without an "Action" attribute has nothing to offer the handlers.
    EXPECT_FALSE(manager.askEditorHandlers(bare));

    GPlugCommandHandler empty;
    EXPECT_EQ(0, empty.notify(interpret));
    // Index 2 is the editor handler's wrapper, after the one present from the start and the plain
    // one. The copy takes a reference of its own, 2 + 1 = 3, and being declared after the handler
    // it is destroyed before it.
    GPlugCommandHandler copy(*static_cast<GPlugCommandHandler*>(manager.getHandlerAt(2)));
    EXPECT_EQ(&editor, copy.getHandler());
    EXPECT_EQ(3, editor.references.load());
    face->removeCommandHandler(&plain);
    face->removeCommandHandler(&editor);
}

TEST_F(OutsideInterface, IndexQueries)
{
    manager.addCommand("File", "Open", nullptr);
    manager.addCommand("Edit", "Copy", "Copy It");
    manager.addCommand("Edit", "Paste", nullptr);
    // Categories are numbered in the order of their first command: "File" is 0 and "Edit" is 1,
    // although "Edit" has two commands.
    EXPECT_EQ(2, face->getCategoryCount());
    EXPECT_EQ(1, face->findCategory("Edit"));
    EXPECT_EQ(-1, face->findCategory("View"));
    const char* text = "untouched";
    EXPECT_EQ(kResultOk, face->getCategoryName(1, &text));
    EXPECT_STREQ("Edit", text);
    // No title was given for this category, so its name is answered.
    EXPECT_EQ(kResultOk, face->getCategoryTitle(0, &text));
    EXPECT_STREQ("File", text);
    EXPECT_EQ(2, face->getCommandCount(1));
    // A count for a category index out of range is -1, not an error code.
    EXPECT_EQ(-1, face->getCommandCount(2));
    EXPECT_EQ(kResultOk, face->getCommandTitle(1, 0, &text));
    EXPECT_STREQ("Copy It", text);
    EXPECT_EQ(kResultOk, face->getCommandName(1, 1, &text));
    EXPECT_STREQ("Paste", text);
    EXPECT_EQ(1, face->findCommand(1, "Paste"));
    EXPECT_EQ(-1, face->findCommand(1, "Cut"));

    text = "untouched";
    EXPECT_EQ(kInvalidArgument, face->getCategoryName(2, &text));
    EXPECT_EQ(kInvalidArgument, face->getCategoryName(-1, &text));
    EXPECT_EQ(kInvalidArgument, face->getCategoryTitle(5, &text));
    EXPECT_EQ(kInvalidArgument, face->getCommandName(1, 2, &text));
    EXPECT_EQ(kInvalidArgument, face->getCommandTitle(3, 0, &text));
    // None of the refused calls above wrote to the caller's pointer.
    EXPECT_STREQ("untouched", text);
    EXPECT_EQ(kInvalidArgument, face->getCategoryName(0, nullptr));
    // A bad category index or a null name is an invalid argument; -1 is kept for a valid question
    // that finds nothing.
    EXPECT_EQ(kInvalidArgument, face->findCommand(9, "Paste"));
    EXPECT_EQ(kInvalidArgument, face->findCommand(1, nullptr));
}

TEST_F(OutsideInterface, LastCommand)
{
    // The last command is shared by all managers and tests of the process, so an empty one is put
    // in first; otherwise a command fired by an earlier test would be answered.
    GCommand::getLastCommand().assign(GCommand());
    const char* category = "c";
    const char* name = "n";
    EXPECT_EQ(kResultFalse, face->getLastCommand(&category, &name));
    EXPECT_EQ(kInvalidArgument, face->getLastCommand(nullptr, &name));
    manager.addCommand("Edit", "Paste", nullptr)->fire(0);
    EXPECT_EQ(kResultOk, face->getLastCommand(&category, &name));
    EXPECT_STREQ("Edit", category);
    EXPECT_STREQ("Paste", name);
}

} // namespace
