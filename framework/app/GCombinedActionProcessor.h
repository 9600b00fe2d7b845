#pragma once
// Joins the histories of several processors: it remembers in which member
// each recorded action landed, and hands undo and redo to the member whose
// action is the most recent overall.

#include "framework/app/GActionProcessor.h"

class GCombinedActionProcessor : public GActionProcessorBase
{
    CM_DECLARE_REGISTERED_CLASS(GCombinedActionProcessor, GActionProcessorBase)

public:
    GCombinedActionProcessor();
    // The same members with references of its own, both orders and the
    // current member; it does not watch the members.
    GCombinedActionProcessor(const GCombinedActionProcessor& other);
    ~GCombinedActionProcessor() override;

    // Watches the processor and keeps a reference on it. Members stay.
    void addProcessor(GActionProcessorBase* processor);
    // The member that receives new actions; not counted.
    void setCurrentProcessor(GActionProcessorBase* processor) { current = processor; }
    GActionProcessorBase* getCurrentProcessor() const { return current; }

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
    void suspend(bool on) override;
    bool isSuspended() const override;
    void setMenuUpdates(bool on, bool postNow) override;

    void update(CmObject* sender, int32_t code) override;

    const CmLinkedList& getMembers() const { return members; }

private:
    static void removeEntries(CmStack& order, CmObject* member);

    CmLinkedList members;
    CmStack undoOrder;
    CmStack redoOrder;
    GActionProcessorBase* current = nullptr;
};
