#pragma once
// Executors do the work of actions. An action hands its requests to its
// executor as messages ("Execute", "Undo", "Redo", "UniteActions", "Get Action
// Description"); GExecutor turns them into virtual operations and keeps a
// small state. GMacroExecutor runs an ordered list of other executors as one.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/foundation/CmDLinkedList.h"

class FString;
class GAction;
class GActionProcessorBase;

class GExecutor : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GExecutor, CmObject)

public:
    // States.
    static constexpr int16_t kNew = 0;
    static constexpr int16_t kExecuted = 1;
    static constexpr int16_t kUndone = 2;
    // Flag bits. kEffect: executing marks the action done (an executor may
    // clear it while it executes). kFailed: the execution failed. Bit 0 is set
    // initially and read by nobody.
    static constexpr int16_t kEffect = 2;
    static constexpr int16_t kFailed = 4;
    static constexpr int16_t kInitialFlags = 3;

    GExecutor() = default;
    GExecutor(const GExecutor& other) = default;

    virtual bool getDescription(FString& string);
    virtual bool containsType(const char* className);
    virtual void execute() = 0;
    virtual void undo() = 0;
    virtual void redo();
    // Absorbs the following executor of the same class; true when it did.
    virtual bool unite(GExecutor* next);
    virtual void setState(int16_t newState);

    int32_t notify(FMessage& message) override;

    int16_t getState() const { return state; }
    int16_t getFlags() const { return flags; }
    void setFlags(int16_t newFlags) { flags = newFlags; }
    bool hasEffect() const { return (flags & kEffect) != 0; }
    bool hasFailed() const { return (flags & kFailed) != 0; }

    // The action holds the executor under "Executor" (counted), names it as
    // its executor and takes the description.
    void attach(GAction* action, const char* description);
    // Attaches, then performs the action through the processor.
    void runAction(GAction* action, const char* description, GActionProcessorBase* processor);
    // The same with a new "Edit" "Command" action.
    void run(const char* description, GActionProcessorBase* processor);
    // For work already done outside the action: attaches, marks the action
    // done and hands it to the processor's record.
    void recordDone(GAction* action, const char* description, GActionProcessorBase* processor);
    void recordNew(const char* description, GActionProcessorBase* processor);
    // Without any action or processor.
    void executeNow();
    // Only after an execution: false otherwise.
    bool undoNow();

protected:
    int16_t state = kNew;
    int16_t flags = kInitialFlags;
};

class GMacroExecutor : public GExecutor
{
    CM_DECLARE_REGISTERED_CLASS(GMacroExecutor, GExecutor)

public:
    // Descriptions of more parts than this end in "...".
    static constexpr int32_t kMaxDescribedParts = 10;

    GMacroExecutor();
    // Clones every part.
    GMacroExecutor(const GMacroExecutor& other);
    // Wraps the executed executor that the action holds under "Executor", if
    // any: it becomes the first part and the macro executor takes its place
    // in the action, which then holds the only reference to it (the
    // constructing code must not release it). The action's executor pointer
    // is left as it is.
    explicit GMacroExecutor(GAction* action);

    bool getDescription(FString& string) override;
    bool containsType(const char* className) override;
    void execute() override;
    void undo() override;
    void redo() override;
    bool unite(GExecutor* next) override;
    void setState(int16_t newState) override;

    // Takes over the caller's reference.
    void addPart(GExecutor* part);
    // Once the macro executor has executed: the part is executed at once and
    // kept when it has an effect (taking over the caller's reference), else
    // released. In any other state nothing happens and the caller keeps its
    // reference; the result tells which.
    bool addAndExecute(GExecutor* part);

    int32_t countParts() const { return parts.count(); }
    GExecutor* getPart(int32_t index) const { return static_cast<GExecutor*>(parts.at(index)); }

private:
    CmDLinkedList parts;
};
