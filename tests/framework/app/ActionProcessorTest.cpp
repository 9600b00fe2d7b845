/*
 * Checks how an undo processor keeps its history: what execute and record put on the undo stack,
 * how undo and redo move entries, when quick edits merge, and what removal, suspension and cloning
 * leave behind. Executors write marks such as c:x for a run, c:u for an undo and c:gone for their
 * release into a shared trace, while a dependent collects the change codes, so tests can compare
 * the order and number of effects. Stacks are read newest first as comma-separated descriptions.
 * Time is virtual and moved by hand. The undo limit and the recording pointers are static, so
 * changes to them must be put back afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GExecutor.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "platform/gui/Window.h"
#include "tests/framework/app/UndoTestSupport.h"
#include "tests/support/TempHome.h"

using namespace undotest;

namespace {

class ActionProcessor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        platform::advanceClock(10000);
        processor.addDependent(&watcher);
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, the watcher before the processor, so it is
        // detached while both still exist.
        processor.removeDependent(&watcher);
        // The limit is static and would carry over into the next test; -1 means no limit.
        GActionProcessor::setMaxUndo(-1);
        platform::setTestMode(false);
    }
    // Performs a new edit through the processor, a second later than the last one.
    RecordingExecutor* edit(const char* tag, bool unites = false)
    {
        // A full second is beyond the 800 ms in which edits unite, so an edit made through this
        // helper starts an entry of its own even when the one before it is willing to unite.
        platform::advanceClock(1000);
        auto* executor = new RecordingExecutor(trace, tag, tag);
        executor->unites = unites;
        GAction* action = editOf(executor, tag);
        processor.execute(action);
        // Drops the creator's reference, leaving the action to whoever kept it during execute. The
        // returned executor is not referenced for the caller either: it is valid only while an
        // action still holds it, so a test that needs it longer must add a reference.
        action->removeReference();
        return executor;
    }
    std::string undos() { return descriptions(processor.getUndoStack()); }
    std::string redos() { return descriptions(processor.getRedoStack()); }

    // Executors keep writing here until they are released. Being declared before the processor,
    // the string is destroyed after it and can still take the marks of actions the processor held
    // to the end.
    std::string trace;
    GActionProcessor processor;
    ChangeWatcher watcher;
};

TEST_F(ActionProcessor, TheUndoLimitKeepsTheNewestAndReleasesTheOldest)
{
    struct Case
    {
        int32_t limit;
        const char* kept;
        const char* released;
    };
    for (const Case& c : {Case{3, "e,d,c", "a:gone b:gone "}, Case{1, "e", "a:gone b:gone c:gone d:gone "},
                          Case{-1, "e,d,c,b,a", ""}}) {
        SCOPED_TRACE(c.limit);
        GActionProcessor::setMaxUndo(c.limit);
        for (const char* tag : {"a", "b", "c", "d", "e"})
            edit(tag);
        EXPECT_EQ(undos(), c.kept);
        std::string released;
        // The tags are looked up in a fixed order, so this compares which executors were released,
        // not in what sequence.
        for (const char* tag : {"a:gone ", "b:gone ", "c:gone ", "d:gone ", "e:gone "}) {
            if (trace.find(tag) != std::string::npos)
                released += tag;
        }
        EXPECT_EQ(released, c.released);
        // Clearing the history writes more "gone" marks, so the trace has to be emptied after it,
        // or they would count as released in the next case.
        processor.clear();
        trace.clear();
    }
}

TEST_F(ActionProcessor, ALimitOfZeroKeepsNothingButStillEmptiesRedoAndAnnounces)
{
    edit("a");
    edit("b");
    processor.undo();
    ASSERT_EQ(redos(), "b");
    GActionProcessor::setMaxUndo(0);
    watcher.codes.clear();
    // At this point a is on the undo stack and b on redo. The helper still holds its own reference
    // to c while execute trims, which is why c:gone comes last, when the helper lets go.
    edit("c");
    EXPECT_EQ(undos(), "");
    EXPECT_EQ(redos(), "");
    // The trimming took a as well; c itself was not kept.
    EXPECT_EQ(trace.substr(trace.find("c:x")), "c:x b:gone a:gone c:gone ");
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{GActionProcessorBase::kRecorded});
}

TEST_F(ActionProcessor, UndoAndRedoMoveActionsBetweenTheStacksAndANewEditEmptiesRedo)
{
    edit("a");
    edit("b");
    edit("c");
    trace.clear();
    watcher.codes.clear();
    processor.undo();
    processor.undo();
    EXPECT_EQ(undos(), "a");
    // The action undone last is on top of redo and is the next one redo brings back, hence b
    // before c.
    EXPECT_EQ(redos(), "b,c");
    processor.redo();
    EXPECT_EQ(undos(), "b,a");
    EXPECT_EQ(redos(), "c");
    EXPECT_EQ(trace, "c:u b:u b:r ");
    EXPECT_EQ(watcher.codes, (std::vector<int32_t>{1001, 1001, 1002}));
    edit("d");
    EXPECT_EQ(redos(), "");
    EXPECT_NE(trace.find("c:gone"), std::string::npos);
    EXPECT_EQ(undos(), "d,b,a");
    processor.clear();
    EXPECT_EQ(undos(), "");
    EXPECT_EQ(watcher.codes.back(), GActionProcessorBase::kCleared);
    // Nothing to undo or redo: no change at all.
    watcher.codes.clear();
    processor.undo();
    processor.redo();
    EXPECT_TRUE(watcher.codes.empty());
}

TEST_F(ActionProcessor, EditsUniteBelow800MillisecondsOnTheVirtualClockAndNotAt800)
{
    struct Case
    {
        uint32_t gap;
        const char* undos;
    };
    for (const Case& c : {Case{0, "a"}, Case{799, "a"}, Case{800, "b,a"}, Case{801, "b,a"}}) {
        SCOPED_TRACE(c.gap);
        // This edit comes a second after whatever was recorded before, so only the gap that
        // follows decides whether b unites with it.
        edit("a", true);
        platform::advanceClock(c.gap);
        // Built by hand because edit() would add its own 1000 ms to the gap under test. When the
        // two unite, the entry of a stays and takes b in, so the stack still reads "a".
        auto* executor = new RecordingExecutor(trace, "b", "b");
        executor->unites = true;
        GAction* action = editOf(executor, "b");
        processor.execute(action);
        EXPECT_EQ(undos(), c.undos);
        EXPECT_EQ(trace.find("a+b") != std::string::npos, c.gap < 800) << trace;
        action->removeReference();
        processor.clear();
        trace.clear();
    }
}

TEST_F(ActionProcessor, AUnitedEditKeepsRedoAndMovesTheClockOn)
{
    edit("a");
    edit("b", true);
    processor.undo();
    ASSERT_EQ(redos(), "b");
    // Two quick edits after a; the second unites with the first and the
    // third, 700 ms after the second, still unites: the time runs from the last.
    platform::advanceClock(1000);
    // Counting from c, d comes at 700 ms and e at 1400 ms. Measured from c, e would be too late;
    // it unites only because uniting d moved the record time to 700.
    for (const char* tag : {"c", "d", "e"}) {
        auto* executor = new RecordingExecutor(trace, tag, tag);
        executor->unites = true;
        GAction* action = editOf(executor, tag);
        // Without this, the code announced when c is recorded would still be in the list after the
        // loop.
        watcher.codes.clear();
        processor.execute(action);
        action->removeReference();
        platform::advanceClock(700);
    }
    EXPECT_EQ(undos(), "c,a");
    // The first of the three recorded normally and emptied redo.
    EXPECT_EQ(redos(), "");
    // The united ones announced nothing.
    EXPECT_TRUE(watcher.codes.empty());
    EXPECT_NE(trace.find("c+d d:gone e:x c+e e:gone"), std::string::npos) << trace;

    // A united edit leaves a waiting redo alone: undo does not move the clock.
    processor.clear();
    edit("f", true);
    edit("g");
    processor.undo();
    ASSERT_EQ(redos(), "g");
    // No time passes between g and h, so the gap is 0 ms although f, now on top again, was
    // recorded a second before g. The processor compares with the last record time, not with the
    // age of the top entry. Only the executor of f was set to unite, so the earlier one decides.
    auto* quick = new RecordingExecutor(trace, "h", "h");
    GAction* action = editOf(quick, "h");
    processor.execute(action);
    action->removeReference();
    EXPECT_EQ(undos(), "f");
    EXPECT_EQ(redos(), "g");
}

TEST_F(ActionProcessor, GroupsAndExecutorsOfAnotherClassAreNeverUnited)
{
    // The clock stands still from here on, so time alone would let the next two actions unite. The
    // call counts show that the executors were not even asked.
    RecordingExecutor* first = edit("a", true);
    // A group with an executor of its own, right after.
    auto* groupExecutor = new RecordingExecutor(trace, "g", "g");
    groupExecutor->unites = true;
    GAction* group = editOf(groupExecutor, "g");
    auto* partExecutor = new RecordingExecutor(trace, "p", "p");
    group->addSubAction(editOf(partExecutor, "p"));
    processor.execute(group);
    group->removeReference();
    EXPECT_EQ(undos(), "g,a");
    EXPECT_EQ(first->uniteCalls, 0);
    EXPECT_EQ(groupExecutor->uniteCalls, 0);

    // Another class right after an executor that would unite: refused by class.
    auto* other = new OtherExecutor(trace, "o", "o");
    GAction* action = editOf(other, "o");
    processor.execute(action);
    action->removeReference();
    EXPECT_EQ(undos(), "o,g,a");
    EXPECT_EQ(groupExecutor->uniteCalls, 0);
}

TEST_F(ActionProcessor, AnExecutorWithoutEffectLeavesItsActionOutOfTheHistory)
{
    auto* executor = new RecordingExecutor(trace, "n", "n");
    executor->noEffect = true;
    GAction* action = editOf(executor, "n");
    processor.execute(action);
    EXPECT_FALSE(action->isDone());
    EXPECT_EQ(undos(), "");
    // The one reference left is the test's own, so the processor kept none.
    EXPECT_EQ(action->getRefCount(), 1);
    EXPECT_TRUE(watcher.codes.empty());
    action->removeReference();
}

TEST_F(ActionProcessor, SuspendRefusesUndoAndRedoUntilTheCountComesBack)
{
    edit("a");
    edit("b");
    processor.suspend(true);
    processor.suspend(true);
    processor.undo();
    EXPECT_EQ(undos(), "b,a");
    processor.suspend(false);
    EXPECT_TRUE(processor.isSuspended());
    processor.undo();
    EXPECT_EQ(undos(), "b,a");
    processor.suspend(false);
    EXPECT_FALSE(processor.isSuspended());
    processor.undo();
    EXPECT_EQ(undos(), "a");
    processor.redo();
    EXPECT_EQ(undos(), "b,a");
    // An unmatched off is not clamped: the next on only brings the count back to 0.
    processor.suspend(false);
    EXPECT_EQ(processor.getSuspendCount(), -1);
    // The count goes from -1 to 0, so this call to suspend leaves undo working.
    processor.suspend(true);
    EXPECT_FALSE(processor.isSuspended());
    processor.undo();
    EXPECT_EQ(undos(), "a");
}

// A group entry "G" without an executor of its own holding "x" (with one) and
// a nested group "N" (without) holding "y" (with one).
GAction* groupEntry(std::string& trace, GAction** x, GAction** nested, GAction** y)
{
    auto* group = new GAction("Macro", "G");
    // The stacks are compared by description, so the group needs one to appear as "G". The caller
    // owns the returned group and must release it after handing it to the processor.
    group->setDescription("G");
    *x = editOf(new RecordingExecutor(trace, "x", "x"), "x");
    group->addSubAction(*x);
    *nested = new GAction("Macro", "N");
    *y = editOf(new RecordingExecutor(trace, "y", "y"), "y");
    (*nested)->addSubAction(*y);
    group->addSubAction(*nested);
    return group;
}

TEST_F(ActionProcessor, RemoveActionPrunesGroupsLeftWithoutAnyExecutor)
{
    GAction *x, *nested, *y;
    GAction* group = groupEntry(trace, &x, &nested, &y);
    processor.execute(group);
    group->removeReference();
    edit("top");
    ASSERT_EQ(undos(), "top,G");
    watcher.codes.clear();

    // y goes, and with it the nested group that had nothing else; G keeps x.
    EXPECT_TRUE(processor.removeAction(y));
    EXPECT_EQ(undos(), "top,G");
    // The stack is indexed newest first: "top" is at 0 and G at 1.
    auto* entry = static_cast<GAction*>(processor.getUndoStack().at(1));
    EXPECT_EQ(entry->countSubActions(true), 1);
    // Removing y and pruning the group around it count as one change, not two.
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{kChanged});
    // The last sub-action with an executor takes the entry with it.
    EXPECT_TRUE(processor.removeAction(x));
    EXPECT_EQ(undos(), "top");
    // An entry itself, and an action nobody holds.
    GAction* top = processor.getTopUndo();
    EXPECT_TRUE(processor.removeAction(top));
    EXPECT_EQ(undos(), "");
    // An action found in neither stack gives false and leaves the dependents alone.
    GAction stranger("Edit", "Command");
    watcher.codes.clear();
    EXPECT_FALSE(processor.removeAction(&stranger));
    EXPECT_TRUE(watcher.codes.empty());
}

TEST_F(ActionProcessor, RemoveActionSearchesRedoAndKeepsAGroupWithItsOwnExecutor)
{
    auto* groupExecutor = new RecordingExecutor(trace, "g", "g");
    GAction* group = editOf(groupExecutor, "G");
    GAction* part = editOf(new RecordingExecutor(trace, "p", "p"), "p");
    group->addSubAction(part);
    processor.execute(group);
    group->removeReference();
    processor.undo();
    ASSERT_EQ(redos(), "G");
    // The group loses its only part but has an executor of its own, so the entry still has
    // something to redo and stays.
    EXPECT_TRUE(processor.removeAction(part));
    EXPECT_EQ(redos(), "G");
    EXPECT_EQ(processor.getTopRedo()->countSubActions(false), 0);
}

TEST_F(ActionProcessor, RemoveActionsOfDropsEveryEntryUsingTheExecutor)
{
    RecordingExecutor* a = edit("a");
    // The removal below releases the actions that hold this executor, yet the test passes it to
    // removeActionsOf a second time, so it needs a reference of its own.
    a->addReference();
    edit("b");
    // A group that uses a's executor below.
    auto* group = new GAction("Macro", "G");
    group->setDescription("G");
    auto* part = new GAction("Edit", "Command");
    part->setExecutor(a);
    // The group goes in through record rather than execute, so the test marks it and its part as
    // done itself.
    part->setDone(true);
    group->addSubAction(part);
    group->setDone(true);
    processor.record(group);
    group->removeReference();
    edit("c");
    processor.undo();
    ASSERT_EQ(undos(), "G,b,a");
    watcher.codes.clear();
    // The entry of a goes, and so does G, which uses the executor only one level down; b and the
    // waiting c stay. Two entries leave the stack but one change is announced.
    EXPECT_TRUE(processor.removeActionsOf(a));
    EXPECT_EQ(undos(), "b");
    EXPECT_EQ(redos(), "c");
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{kChanged});
    watcher.codes.clear();
    // Finding nothing still answers true here, unlike removeAction, so the result does not tell
    // whether an entry was dropped.
    EXPECT_TRUE(processor.removeActionsOf(a));
    EXPECT_TRUE(watcher.codes.empty());
    a->removeReference();
}

TEST_F(ActionProcessor, FindActionAnswersTheSubActionAndFindEntryItsTopLevelEntry)
{
    GAction *x, *nested, *y;
    GAction* group = groupEntry(trace, &x, &nested, &y);
    y->setName("Target");
    processor.execute(group);
    group->removeReference();
    edit("later");
    NameFilter target("Target");
    // The wanted action sits two levels down, in N inside G: one search answers the action itself,
    // the other the stack entry that contains it.
    EXPECT_EQ(processor.findAction(&target), y);
    EXPECT_EQ(processor.findEntry(&target), group);
    // An entry the filter accepts itself is the answer to both.
    PrefixFilter later("later");
    EXPECT_EQ(processor.findAction(&later), processor.getTopUndo());
    EXPECT_EQ(processor.findEntry(&later), processor.getTopUndo());
    // The redo stack is searched after the undo stack.
    processor.undo();
    // The first undo moves "later" and the second moves the group, so the undo stack is empty and
    // the answers have to come from redo.
    processor.undo();
    EXPECT_EQ(processor.findAction(&target), y);
    EXPECT_EQ(processor.findEntry(&target), group);
    NameFilter none("None");
    EXPECT_EQ(processor.findAction(&none), nullptr);
    EXPECT_EQ(processor.findEntry(&none), nullptr);
}

TEST_F(ActionProcessor, WhileARecordingIsOpenActionsGoIntoTheGroupAndOnlyFindActionSeesThem)
{
    edit("earlier");
    auto* recording = new GAction("Macro", "M");
    GActionProcessor::recordingAction = recording;
    watcher.codes.clear();
    edit("a");
    edit("b");
    EXPECT_EQ(undos(), "earlier");
    EXPECT_EQ(recording->countSubActions(false), 2);
    // The test set only the recording action; the processor entered itself here when it added the
    // edits.
    EXPECT_EQ(GActionProcessor::recordingProcessor, &processor);
    EXPECT_TRUE(watcher.codes.empty());
    PrefixFilter b("b");
    EXPECT_EQ(processor.findAction(&b), recording->getSubActionAt(1));
    // The open group is on neither stack, so there is no entry to answer even though findAction
    // reaches its parts.
    EXPECT_EQ(processor.findEntry(&b), nullptr);
    // Removing reaches into the open group.
    EXPECT_TRUE(processor.removeAction(recording->getSubActionAt(1)));
    EXPECT_EQ(recording->countSubActions(false), 1);
    // Both pointers are static and TearDown does not reset them. They are cleared before the group
    // is released, so that no later test meets a pointer to it.
    GActionProcessor::recordingAction = nullptr;
    GActionProcessor::recordingProcessor = nullptr;
    recording->removeReference();
}

TEST_F(ActionProcessor, MenuUpdatesAnnounceAChangeOnlyWhenSwitchedOn)
{
    // Updates are on from the start, so this changes nothing and announces nothing.
    processor.setMenuUpdates(true, true);
    EXPECT_TRUE(watcher.codes.empty());
    processor.setMenuUpdates(false, true);
    EXPECT_TRUE(watcher.codes.empty());
    edit("a");
    // Switching menu updates off does not silence the dependents: the edit is still announced to
    // them.
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{GActionProcessorBase::kRecorded});
    processor.setMenuUpdates(true, false);
    EXPECT_EQ(watcher.codes.back(), kChanged);
}

TEST_F(ActionProcessor, AClonedProcessorHoldsClonesOfTheActions)
{
    edit("a");
    edit("b");
    processor.undo();
    processor.suspend(true);
    CmObject* copy = processor.clone();
    ASSERT_NE(copy, nullptr);
    auto* clone = static_cast<GActionProcessor*>(copy);
    EXPECT_EQ(descriptions(clone->getUndoStack()), "a");
    EXPECT_EQ(descriptions(clone->getRedoStack()), "b");
    // The copied stacks hold actions of their own; the suspend count and the last record time are
    // carried over as well.
    EXPECT_NE(clone->getTopUndo(), processor.getTopUndo());
    EXPECT_TRUE(clone->isSuspended());
    EXPECT_EQ(clone->getLastRecordTime(), processor.getLastRecordTime());
    copy->removeReference();
    processor.suspend(false);
}

TEST_F(ActionProcessor, DestroyingTheRecordingOrDefaultProcessorClearsThosePointers)
{
    auto* other = new GActionProcessor();
    GActionProcessor::recordingProcessor = other;
    // The default processor is shared by the whole program, so it is saved here and put back at
    // the end.
    GActionProcessorBase* formerDefault = GActionProcessor::defaultProcessor;
    GActionProcessor::defaultProcessor = other;
    // This drops the only reference. The processor is destroyed and takes itself out of both
    // static pointers, which would otherwise dangle.
    other->removeReference();
    EXPECT_EQ(GActionProcessor::recordingProcessor, nullptr);
    EXPECT_EQ(GActionProcessor::defaultProcessor, nullptr);
    GActionProcessor::defaultProcessor = formerDefault;
}

// Counts the edit-menu updates it receives.
class MenuCountingApplication : public UApplication
{
public:
    MenuCountingApplication() : UApplication(UController::kWindowMode, "ProcessorTest") {}
    int32_t notify(FMessage& message) override
    {
        // Answering 1 marks the message as handled; other messages go on to the base class.
        if (message.isNamed("UpdateEditMenus")) {
            ++updates;
            return 1;
        }
        return UApplication::notify(message);
    }
    int32_t delivered()
    {
        // Starting from zero makes the result the number of updates in this one delivery, not a
        // running total.
        updates = 0;
        FMessenger::getInstance()->deliverMessages();
        return updates;
    }
    int32_t updates = 0;
};

TEST(ActionProcessorMenus, ChangesPostOneEditMenuUpdatePerBatchWhileUpdatesAreOn)
{
    testsupport::TempHome home;
    platform::setTestMode(true);
    {
        MenuCountingApplication application;
        GActionProcessor processor;
        // Declared after the processor and so destroyed before it. The history must be empty by
        // the end of this block, which the clear at its end sees to; executors released later
        // would write to a string that is gone.
        std::string trace;
        auto perform = [&](const char* tag) {
            platform::advanceClock(1000);
            GAction* action = editOf(new RecordingExecutor(trace, tag, tag), tag);
            processor.execute(action);
            action->removeReference();
        };
        perform("a");
        perform("b");
        processor.undo();
        // Two edits and an undo are three changes, but the pending update is posted once, so a
        // single delivery brings one message.
        EXPECT_EQ(application.delivered(), 1);
        processor.setMenuUpdates(false, true);
        perform("c");
        processor.undo();
        processor.redo();
        EXPECT_EQ(application.delivered(), 0);
        processor.setMenuUpdates(true, true);
        EXPECT_EQ(application.delivered(), 1);
        // Suspending posts when the count reaches 1 and again when it is back at 0.
        processor.suspend(true);
        EXPECT_EQ(application.delivered(), 1);
        // The count goes to 2 and back to 1, and neither step posts an update.
        processor.suspend(true);
        processor.suspend(false);
        EXPECT_EQ(application.delivered(), 0);
        processor.suspend(false);
        EXPECT_EQ(application.delivered(), 1);
        // Clear posts nothing itself.
        processor.clear();
        EXPECT_EQ(application.delivered(), 0);
    }
    // The block above has ended by now, so the application and the processor are destroyed before
    // the window system is reset.
    platform::resetWindowSystem();
    platform::setTestMode(false);
}

} // namespace
