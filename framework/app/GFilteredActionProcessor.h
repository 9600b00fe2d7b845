#pragma once
// A view onto one processor's history that offers for undo and redo only the
// most recent actions a filter accepts, and undoes or redoes them in place,
// out of the target's stack order (selective undo, for example of one
// document among several that share a processor).

#include <memory>

#include "framework/app/GActionProcessor.h"

class GFilteredActionProcessor : public GActionProcessorBase
{
    CM_DECLARE_REGISTERED_CLASS(GFilteredActionProcessor, GActionProcessorBase)

public:
    // The factory's processor has no target and no filter: it offers nothing
    // and its operations do nothing.
    GFilteredActionProcessor() = default;
    // Takes a reference on the target, watches it and owns the filter.
    GFilteredActionProcessor(GActionProcessor* target, GActionFilter* filter);
    // Watches the same target with a reference of its own and shares the
    // filter, which goes with the last processor using it.
    GFilteredActionProcessor(const GFilteredActionProcessor& other);
    ~GFilteredActionProcessor() override;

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

    GActionProcessor* getTarget() const { return target; }
    GActionFilter* getFilter() const { return filter.get(); }

private:
    GAction* topAccepted(CmStack& stack) const;
    // Moves the topmost accepted action of one stack of the target to the other.
    void moveAccepted(CmStack& from, CmStack& to, bool undoing);

    GActionProcessor* target = nullptr;
    std::shared_ptr<GActionFilter> filter;
    bool ownChange = false;
};
