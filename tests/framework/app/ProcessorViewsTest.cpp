#include <gtest/gtest.h>

#include <string>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GCombinedActionProcessor.h"
#include "framework/app/GExecutor.h"
#include "framework/app/GFilteredActionProcessor.h"
#include "platform/gui/Window.h"
#include "tests/framework/app/UndoTestSupport.h"

using namespace undotest;

namespace {

// Counts its deletions, so that a shared filter shows it goes exactly once.
class CountedFilter : public PrefixFilter
{
public:
    CountedFilter(std::string prefix, int32_t& deletions) : PrefixFilter(std::move(prefix)), deletions(deletions) {}
    ~CountedFilter() override { ++deletions; }
    int32_t& deletions;
};

class ProcessorViews : public ::testing::Test
{
protected:
    void SetUp() override { platform::setTestMode(true); }
    void TearDown() override { platform::setTestMode(false); }
    // A new edit of the tag performed through the processor, well apart from the last.
    void edit(GActionProcessorBase& processor, const char* tag)
    {
        platform::advanceClock(1000);
        GAction* action = editOf(new RecordingExecutor(trace, tag, tag), tag);
        processor.execute(action);
        action->removeReference();
    }
    static std::string description(GAction* action) { return action ? action->getDescription().text() : "-"; }

    std::string trace;
};

TEST_F(ProcessorViews, AFilteredProcessorUndoesTheLatestAcceptedActionInPlace)
{
    GActionProcessor target;
    int32_t deletions = 0;
    auto* filtered = new GFilteredActionProcessor(&target, new CountedFilter("docA", deletions));
    ChangeWatcher targetWatcher, filteredWatcher;
    target.addDependent(&targetWatcher);
    filtered->addDependent(&filteredWatcher);
    for (const char* tag : {"docA 1", "docB 1", "docA 2", "docB 2"})
        edit(target, tag);
    targetWatcher.codes.clear();
    filteredWatcher.codes.clear();
    trace.clear();

    EXPECT_EQ(description(filtered->getTopUndo()), "docA 2");
    filtered->undo();
    EXPECT_EQ(trace, "docA 2:u ");
    EXPECT_EQ(descriptions(target.getUndoStack()), "docB 2,docB 1,docA 1");
    EXPECT_EQ(descriptions(target.getRedoStack()), "docA 2");
    EXPECT_EQ(targetWatcher.codes, std::vector<int32_t>{GActionProcessorBase::kUndone});
    EXPECT_EQ(filteredWatcher.codes, std::vector<int32_t>{GActionProcessorBase::kUndone});
    EXPECT_EQ(description(filtered->getTopUndo()), "docA 1");
    EXPECT_EQ(description(filtered->getTopRedo()), "docA 2");

    // The newer action of the other document is still the target's to undo.
    target.undo();
    EXPECT_EQ(trace, "docA 2:u docB 2:u ");
    EXPECT_EQ(descriptions(target.getRedoStack()), "docB 2,docA 2");
    // The target's own change reaches the filtered processor's dependents once.
    EXPECT_EQ(filteredWatcher.count(GActionProcessorBase::kUndone), 2);

    targetWatcher.codes.clear();
    filteredWatcher.codes.clear();
    filtered->redo();
    EXPECT_EQ(trace, "docA 2:u docB 2:u docA 2:r ");
    EXPECT_EQ(descriptions(target.getUndoStack()), "docA 2,docB 1,docA 1");
    EXPECT_EQ(descriptions(target.getRedoStack()), "docB 2");
    EXPECT_EQ(targetWatcher.codes, std::vector<int32_t>{GActionProcessorBase::kRedone});
    EXPECT_EQ(filteredWatcher.codes, std::vector<int32_t>{GActionProcessorBase::kRedone});

    // Recording through the filtered processor goes to the target.
    filteredWatcher.codes.clear();
    edit(*filtered, "docA 3");
    EXPECT_EQ(description(target.getTopUndo()), "docA 3");
    EXPECT_EQ(filteredWatcher.codes, std::vector<int32_t>{GActionProcessorBase::kRecorded});

    // Nothing while the target is suspended.
    filtered->suspend(true);
    EXPECT_TRUE(target.isSuspended());
    filtered->undo();
    EXPECT_EQ(description(target.getTopUndo()), "docA 3");
    filtered->suspend(false);

    // A copy shares the filter; it goes with the last of them.
    CmObject* copy = filtered->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(description(static_cast<GActionProcessorBase*>(copy)->getTopUndo()), "docA 3");
    filtered->removeDependent(&filteredWatcher);
    filtered->removeReference();
    EXPECT_EQ(deletions, 0);
    copy->removeReference();
    EXPECT_EQ(deletions, 1);
    target.removeDependent(&targetWatcher);
}

TEST_F(ProcessorViews, AFilterThatAcceptsNothingOffersNothingButClearStillClearsTheTarget)
{
    GActionProcessor target;
    GFilteredActionProcessor filtered(&target, new PrefixFilter("none"));
    edit(target, "a");
    edit(target, "b");
    target.undo();
    EXPECT_EQ(filtered.getTopUndo(), nullptr);
    EXPECT_EQ(filtered.getTopRedo(), nullptr);
    filtered.undo();
    filtered.redo();
    EXPECT_EQ(descriptions(target.getUndoStack()), "a");
    EXPECT_EQ(descriptions(target.getRedoStack()), "b");
    NameFilter command("Command");
    EXPECT_EQ(filtered.findEntry(&command), target.getTopUndo());
    filtered.clear();
    EXPECT_EQ(target.getTopUndo(), nullptr);
    EXPECT_EQ(target.getTopRedo(), nullptr);

    // The factory's processor, without target and filter, does nothing.
    GFilteredActionProcessor empty;
    GAction action("Edit", "Command");
    action.setDone(true);
    empty.record(&action);
    empty.undo();
    empty.clear();
    EXPECT_EQ(empty.getTopUndo(), nullptr);
    EXPECT_FALSE(empty.isSuspended());
    EXPECT_EQ(action.getRefCount(), 1);
}

TEST_F(ProcessorViews, ACombinedProcessorUndoesAcrossItsMembersInRecordingOrder)
{
    auto* a = new GActionProcessor();
    auto* b = new GActionProcessor();
    GCombinedActionProcessor combined;
    combined.addProcessor(a);
    combined.addProcessor(b);
    combined.setCurrentProcessor(a);
    edit(combined, "A1");
    combined.setCurrentProcessor(b);
    edit(combined, "B1");
    combined.setCurrentProcessor(a);
    edit(combined, "A2");
    EXPECT_EQ(descriptions(a->getUndoStack()), "A2,A1");
    EXPECT_EQ(descriptions(b->getUndoStack()), "B1");
    EXPECT_EQ(description(combined.getTopUndo()), "A2");
    trace.clear();

    combined.undo();
    EXPECT_EQ(description(combined.getTopRedo()), "A2");
    EXPECT_EQ(description(combined.getTopUndo()), "B1");
    combined.undo();
    combined.undo();
    EXPECT_EQ(trace, "A2:u B1:u A1:u ");
    EXPECT_EQ(combined.getTopUndo(), nullptr);
    combined.undo();
    EXPECT_EQ(trace, "A2:u B1:u A1:u ");
    combined.redo();
    combined.redo();
    EXPECT_EQ(trace, "A2:u B1:u A1:u A1:r B1:r ");
    EXPECT_EQ(description(combined.getTopRedo()), "A2");

    // A member's own undo counts as well, and a new record empties the redo order.
    b->undo();
    EXPECT_EQ(description(combined.getTopRedo()), "B1");
    combined.setCurrentProcessor(b);
    edit(combined, "B2");
    EXPECT_EQ(combined.getTopRedo(), nullptr);
    EXPECT_EQ(description(combined.getTopUndo()), "B2");

    // A copy holds the same members with references of its own and its own
    // orders, but does not watch the members.
    CmObject* copy = combined.clone();
    ASSERT_NE(copy, nullptr);
    auto* twin = static_cast<GCombinedActionProcessor*>(copy);
    EXPECT_EQ(twin->getMembers().count(), 2);
    EXPECT_EQ(a->getRefCount(), 3);
    EXPECT_EQ(twin->getCurrentProcessor(), b);
    EXPECT_EQ(description(twin->getTopUndo()), "B2");
    combined.undo();
    EXPECT_EQ(description(combined.getTopRedo()), "B2");
    EXPECT_EQ(twin->getTopRedo(), nullptr);
    copy->removeReference();
    EXPECT_EQ(a->getRefCount(), 2);
    combined.redo();

    // Suspended when any member is; the others' histories stay.
    a->suspend(true);
    EXPECT_TRUE(combined.isSuspended());
    a->suspend(false);
    combined.suspend(true);
    EXPECT_TRUE(a->isSuspended() && b->isSuspended());
    combined.suspend(false);

    // Clearing a member removes its entries; clearing all empties both orders.
    b->clear();
    EXPECT_EQ(description(combined.getTopUndo()), "A1");
    combined.clear();
    EXPECT_EQ(combined.getTopUndo(), nullptr);
    EXPECT_EQ(a->getTopUndo(), nullptr);

    // The members live as long as the combined processor.
    a->removeReference();
    b->removeReference();
    EXPECT_EQ(static_cast<CmObject*>(combined.getMembers().at(0))->getRefCount(), 1);
}

TEST_F(ProcessorViews, WithoutACurrentMemberTheDefaultProcessorRecordsOrNobody)
{
    GActionProcessorBase* formerDefault = GActionProcessor::defaultProcessor;
    GActionProcessor::defaultProcessor = nullptr;
    GCombinedActionProcessor combined;
    auto* member = new GActionProcessor();
    combined.addProcessor(member);
    member->removeReference();

    platform::advanceClock(1000);
    GAction* dropped = editOf(new RecordingExecutor(trace, "x", "x"), "x");
    combined.execute(dropped);
    EXPECT_TRUE(dropped->isDone());
    EXPECT_EQ(dropped->getRefCount(), 1);
    EXPECT_EQ(combined.getTopUndo(), nullptr);
    dropped->removeReference();

    GActionProcessor fallback;
    GActionProcessor::defaultProcessor = &fallback;
    edit(combined, "y");
    EXPECT_EQ(description(fallback.getTopUndo()), "y");
    // The default processor is no member: the combined history does not show it.
    EXPECT_EQ(combined.getTopUndo(), nullptr);
    GActionProcessor::defaultProcessor = formerDefault;
}

TEST_F(ProcessorViews, AMacroGroupGoesToTheMemberThatReceivedTheFirstAction)
{
    GCombinedActionProcessor combined;
    auto* member = new GActionProcessor();
    combined.addProcessor(member);
    member->removeReference();
    combined.setCurrentProcessor(member);

    // A filtered or combined processor that records outside a replay leaves
    // the recording processor alone.
    edit(combined, "outside");
    EXPECT_EQ(GActionProcessor::recordingProcessor, nullptr);

    auto* group = new GAction("Macro", "M");
    GActionProcessor::recordingAction = group;
    edit(combined, "inside");
    EXPECT_EQ(GActionProcessor::recordingProcessor, member);
    EXPECT_EQ(group->countSubActions(false), 1);
    GActionProcessor::recordingAction = nullptr;
    GActionProcessor::recordingProcessor = nullptr;
    group->removeReference();
}

} // namespace
