/*
 * Merges the undo histories of several processors into one by remembering only whose turn it is;
 * the actions themselves stay in the members. Each entry in the two order stacks is a member,
 * pushed once per action, so a member can appear many times. Calls go down to a member, which then
 * reports back through update(), and that is where the stacks change. This works only for
 * processors joined by addProcessor(), because it is what registers this object as their
 * dependent.
 */
#include "framework/app/GCombinedActionProcessor.h"

#include "framework/app/GAction.h"
#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(GCombinedActionProcessor);

// Shared ownership makes the list hold references of its own, so a member lives at least as long
// as its place in the list.
GCombinedActionProcessor::GCombinedActionProcessor() { members.setOwnership(CmContainer::kShared); }

GCombinedActionProcessor::GCombinedActionProcessor(const GCombinedActionProcessor& other)
    : GActionProcessorBase(other), members(other.members), undoOrder(other.undoOrder), redoOrder(other.redoOrder),
      current(other.current)
{
}

GCombinedActionProcessor::~GCombinedActionProcessor()
{
    // Members can outlive this object through other references, so they have to forget it first,
    // or they would later report to a deleted dependent. The order stacks are emptied while the
    // list still holds the members they point to.
    for (CmLinkedListIterator it(&members); CmObject* member = it.next();)
        member->removeDependent(this);
    undoOrder.removeAll();
    redoOrder.removeAll();
    members.removeAll();
}

// Does not check for duplicates and does not make the processor current; setCurrentProcessor()
// does that separately.
void GCombinedActionProcessor::addProcessor(GActionProcessorBase* processor)
{
    if (!processor)
        return;
    processor->addDependent(this);
    members.append(processor);
}

// Pushes nothing on undoOrder itself: the entry arrives when the member reports kRecorded. An
// action recorded by a current processor that was not added here, or by the default one, therefore
// stays out of reach of undo() below.
void GCombinedActionProcessor::record(GAction* action)
{
    // Only a replaying macro asks where its group goes.
    if (GActionProcessor::recordingAction && !GActionProcessor::recordingProcessor)
        GActionProcessor::recordingProcessor = current;
    if (current)
        current->record(action);
    else if (GActionProcessor::defaultProcessor)
        GActionProcessor::defaultProcessor->record(action);
}

// Leaves the stacks alone, since the member's kUndone report moves the entry. With nothing to undo
// the call has no effect.
void GCombinedActionProcessor::undo()
{
    if (auto* member = static_cast<GActionProcessorBase*>(undoOrder.top()))
        member->undo();
}

void GCombinedActionProcessor::redo()
{
    if (auto* member = static_cast<GActionProcessorBase*>(redoOrder.top()))
        member->redo();
}

void GCombinedActionProcessor::clear()
{
    for (CmLinkedListIterator it(&members); CmObject* member = it.next();)
        static_cast<GActionProcessorBase*>(member)->clear();
    // Empties the stacks whether or not the members reported kCleared.
    undoOrder.removeAll();
    redoOrder.removeAll();
}

bool GCombinedActionProcessor::removeActionsOf(CmObject* executor)
{
    bool any = false;
    // The member is asked before the earlier result is looked at; the other way round, the first
    // success would keep the later members from removing their actions.
    for (CmLinkedListIterator it(&members); CmObject* member = it.next();)
        any = static_cast<GActionProcessorBase*>(member)->removeActionsOf(executor) || any;
    return any;
}

bool GCombinedActionProcessor::removeAction(GAction* action)
{
    for (CmLinkedListIterator it(&members); CmObject* member = it.next();) {
        if (static_cast<GActionProcessorBase*>(member)->removeAction(action))
            return true;
    }
    return false;
}

// Searches in the order the members were added, not by how recent their actions are.
GAction* GCombinedActionProcessor::findAction(GActionFilter* filter)
{
    for (CmLinkedListIterator it(&members); CmObject* member = it.next();) {
        if (GAction* found = static_cast<GActionProcessorBase*>(member)->findAction(filter))
            return found;
    }
    return nullptr;
}

GAction* GCombinedActionProcessor::findEntry(GActionFilter* filter)
{
    for (CmLinkedListIterator it(&members); CmObject* member = it.next();) {
        if (GAction* found = static_cast<GActionProcessorBase*>(member)->findEntry(filter))
            return found;
    }
    return nullptr;
}

GAction* GCombinedActionProcessor::getTopUndo()
{
    auto* member = static_cast<GActionProcessorBase*>(undoOrder.top());
    return member ? member->getTopUndo() : nullptr;
}

GAction* GCombinedActionProcessor::getTopRedo()
{
    auto* member = static_cast<GActionProcessorBase*>(redoOrder.top());
    return member ? member->getTopRedo() : nullptr;
}

void GCombinedActionProcessor::suspend(bool on)
{
    for (CmLinkedListIterator it(&members); CmObject* member = it.next();)
        static_cast<GActionProcessorBase*>(member)->suspend(on);
}

// One suspended member is enough for a yes, although suspend() switches them all.
bool GCombinedActionProcessor::isSuspended() const
{
    for (CmLinkedListIterator it(&members); CmObject* member = it.next();) {
        if (static_cast<GActionProcessorBase*>(member)->isSuspended())
            return true;
    }
    return false;
}

void GCombinedActionProcessor::setMenuUpdates(bool on, bool postNow)
{
    for (CmLinkedListIterator it(&members); CmObject* member = it.next();)
        static_cast<GActionProcessorBase*>(member)->setMenuUpdates(on, postNow);
    GActionProcessorBase::setMenuUpdates(on, postNow);
}

void GCombinedActionProcessor::removeEntries(CmStack& order, CmObject* member)
{
    // Each pass takes out one entry, so it repeats until none is left: A, B, A without A leaves B.
    while (order.removeElement(member)) {
    }
}

// Keeps the stacks in step with the members, even when a member is undone directly and not through
// this object. Example: A, B and A record, so undoOrder is A, B, A with the last on top. Undoing A
// takes the topmost A and leaves A, B, so B is next; taking the lowest A instead would leave B, A
// and the wrong turn.
void GCombinedActionProcessor::update(CmObject* sender, int32_t code)
{
    if (!cmCast<GActionProcessorBase>(sender))
        return;
    switch (code) {
    case kRecorded:
        // A new action in one member ends redo for all of them here, as redoing older steps after
        // it would break the common order.
        redoOrder.removeAll();
        undoOrder.push(sender);
        postUpdateEditMenus(this);
        break;
    case kUndone:
        // The topmost entry is the first one the stack holds.
        redoOrder.push(sender);
        undoOrder.removeElement(sender);
        if (hasMenuUpdates())
            postUpdateEditMenus(this);
        break;
    case kRedone:
        undoOrder.push(sender);
        redoOrder.removeElement(sender);
        if (hasMenuUpdates())
            postUpdateEditMenus(this);
        break;
    case kCleared:
        // The member's history is gone, so its entries must go from both stacks, or a later undo()
        // would reach a member with nothing to undo.
        removeEntries(undoOrder, sender);
        removeEntries(redoOrder, sender);
        if (hasMenuUpdates())
            postUpdateEditMenus(this);
        break;
    default:
        break;
    }
}
