#pragma once
// Action processors perform actions and keep the performed ones for undo and
// redo. GActionProcessorBase is the interface every processor offers (the
// edit menu, the executors and the macro replay talk to it) with the
// bookkeeping all of them share; GActionProcessor is the plain processor with
// an undo and a redo stack.
//
// A few process-wide variables tie processors to the rest of the program: the
// default processor, the undo limit, and the recording of a macro, during
// which every performed action goes into one group action instead of a
// history. Processors live on the GUI thread only; nothing is locked.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"

class GAction;
class GActionFilter;

class GActionProcessorBase : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GActionProcessorBase, CmObject)

public:
    // Change codes announced to dependents.
    static constexpr int32_t kRecorded = 1000;
    static constexpr int32_t kUndone = 1001;
    static constexpr int32_t kRedone = 1002;
    static constexpr int32_t kCleared = 1003;
    // flags: the processor posts "UpdateEditMenus" after its changes.
    static constexpr int32_t kMenuUpdates = 1;

    GActionProcessorBase() = default;
    // Copies the flags and the suspend count.
    GActionProcessorBase(const GActionProcessorBase& other);
    // Withdraws what is still posted to the processor.
    ~GActionProcessorBase() override;

    // Performs the action, then records it.
    virtual void execute(GAction* action);
    // Takes an action that was already performed.
    virtual void record(GAction* action);
    virtual void undo();
    virtual void redo();
    virtual void clear();
    // Drops every kept action whose tree uses the executor.
    virtual bool removeActionsOf(CmObject* executor);
    virtual bool removeAction(GAction* action);
    // The accepted action itself, searched in the recording group and the stacks.
    virtual GAction* findAction(GActionFilter* filter);
    // The stack entry that holds the first accepted action.
    virtual GAction* findEntry(GActionFilter* filter);
    virtual GAction* getTopUndo();
    virtual GAction* getTopRedo();
    // Counted: undo and redo are refused while the count is above 0.
    virtual void suspend(bool on);
    virtual bool isSuspended() const;
    virtual void setMenuUpdates(bool on, bool postNow);

    bool hasMenuUpdates() const { return (flags & kMenuUpdates) != 0; }
    int32_t getSuspendCount() const { return suspendCount; }

    // Posts "UpdateEditMenus" to the application, once while one is waiting.
    // The processor argument is not used.
    static void postUpdateEditMenus(GActionProcessorBase* processor = nullptr);

protected:
    int32_t flags = kMenuUpdates;
    int32_t suspendCount = 0;
};

class GActionProcessor : public GActionProcessorBase
{
    CM_DECLARE_REGISTERED_CLASS(GActionProcessor, GActionProcessorBase)

public:
    // Two actions recorded less than this apart may be united.
    static constexpr int32_t kUniteMilliseconds = 800;

    // The processor the program's main object makes at start-up; not counted.
    static GActionProcessorBase* defaultProcessor;
    // -1: no limit; else the greatest number of actions an undo stack keeps.
    static int32_t maxUndo;
    // While a macro replays: the group that collects every performed action,
    // and the first processor that received one (the group is recorded there).
    static GAction* recordingAction;
    static GActionProcessorBase* recordingProcessor;

    static void setMaxUndo(int32_t limit) { maxUndo = limit; }
    static int32_t getMaxUndo() { return maxUndo; }

    GActionProcessor();
    // Clones the actions of both stacks and copies the last record time.
    GActionProcessor(const GActionProcessor& other);
    ~GActionProcessor() override;

    void record(GAction* action) override;
    void undo() override;
    void redo() override;
    void clear() override;
    bool removeActionsOf(CmObject* executor) override;
    bool removeAction(GAction* action) override;
    GAction* findAction(GActionFilter* filter) override;
    GAction* findEntry(GActionFilter* filter) override;
    GAction* getTopUndo() override;
    GAction* getTopRedo() override;

    // Most recent on top; the stacks own their actions.
    CmStack& getUndoStack() { return undoStack; }
    CmStack& getRedoStack() { return redoStack; }
    uint32_t getLastRecordTime() const { return lastRecordTime; }
    // Runs the edit history dialog over the stacks; nothing when both are empty.
    void showHistory();

private:
    bool removeFromStack(CmStack& stack, GAction* action);
    static GAction* findInStack(const CmStack& stack, GActionFilter* filter, bool entry);

    CmStack undoStack;
    CmStack redoStack;
    uint32_t lastRecordTime = 0;
};
