/*
 * Presents another processor's undo and redo stacks as if they held only the actions a filter
 * accepts. Recording, clearing, searching and suspending go to the shared target, while undo and
 * redo pick the first accepted entry, run it and move it to the opposite stack. The object is also
 * a dependent of the target, so changes made there arrive in update and can be passed on to its
 * own dependents.
 */
#include "framework/app/GFilteredActionProcessor.h"

#include "framework/app/GAction.h"
#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(GFilteredActionProcessor);

GFilteredActionProcessor::GFilteredActionProcessor(GActionProcessor* target, GActionFilter* filter)
    : target(target), filter(filter)
{
    if (target) {
        // The reference keeps the target alive, and the dependency brings its changes to update.
        // No reference is taken on the filter, which must stay valid while this object uses it.
        target->addReference();
        target->addDependent(this);
    }
}

GFilteredActionProcessor::GFilteredActionProcessor(const GFilteredActionProcessor& other)
    : GActionProcessorBase(other), target(other.target), filter(other.filter)
{
    if (target) {
        target->addReference();
        target->addDependent(this);
    }
}

GFilteredActionProcessor::~GFilteredActionProcessor()
{
    if (target) {
        // Deregisters while the reference still holds the target, since the release may destroy
        // it.
        target->removeDependent(this);
        target->removeReference();
        target = nullptr;
    }
}

void GFilteredActionProcessor::record(GAction* action)
{
    if (!target)
        return;
    // Only a replaying macro asks where its group goes; set outside a replay
    // the pointer would send a later macro's group to this target.
    if (GActionProcessor::recordingAction && !GActionProcessor::recordingProcessor)
        GActionProcessor::recordingProcessor = target;
    target->record(action);
    postUpdateEditMenus(this);
}

GAction* GFilteredActionProcessor::topAccepted(CmStack& stack) const
{
    // Without a filter nothing is accepted, so undo and redo find no action.
    if (!filter)
        return nullptr;
    for (CmLinkedListIterator it(&stack); auto* action = static_cast<GAction*>(it.next());) {
        if (filter->accept(action))
            return action;
    }
    return nullptr;
}

void GFilteredActionProcessor::moveAccepted(CmStack& from, CmStack& to, bool undoing)
{
    if (!target || target->isSuspended())
        return;
    // Refused entries passed on the way stay where they are: with X refused and then Y accepted, Y
    // moves and X remains.
    GAction* action = topAccepted(from);
    if (!action)
        return;
    // Taken out without a release: the action keeps its one reference on its way.
    from.setOwnership(CmContainer::kNotOwned);
    bool taken = from.removeElement(action);
    // Restored before the return below, so that the stack owns its remaining entries on either
    // path.
    from.setOwnership(CmContainer::kOwned);
    if (!taken)
        return;
    if (undoing)
        action->undo();
    else
        action->redo();
    to.push(action);
    postUpdateEditMenus(this);
    int32_t code = undoing ? kUndone : kRedone;
    // The target's notice comes back to update, which must not pass it on again.
    ownChange = true;
    target->changed(code);
    ownChange = false;
    changed(code);
}

void GFilteredActionProcessor::undo()
{
    if (target)
        moveAccepted(target->getUndoStack(), target->getRedoStack(), true);
}

void GFilteredActionProcessor::redo()
{
    if (target)
        moveAccepted(target->getRedoStack(), target->getUndoStack(), false);
}

void GFilteredActionProcessor::clear()
{
    // The filter is not consulted here, nor in the removing and searching calls below: they act on
    // the target as a whole.
    if (target)
        target->clear();
}

bool GFilteredActionProcessor::removeActionsOf(CmObject* executor)
{
    return target ? target->removeActionsOf(executor) : false;
}

bool GFilteredActionProcessor::removeAction(GAction* action)
{
    return target ? target->removeAction(action) : false;
}

GAction* GFilteredActionProcessor::findAction(GActionFilter* search)
{
    return target ? target->findAction(search) : nullptr;
}

GAction* GFilteredActionProcessor::findEntry(GActionFilter* search)
{
    return target ? target->findEntry(search) : nullptr;
}

GAction* GFilteredActionProcessor::getTopUndo() { return target ? topAccepted(target->getUndoStack()) : nullptr; }
GAction* GFilteredActionProcessor::getTopRedo() { return target ? topAccepted(target->getRedoStack()) : nullptr; }

void GFilteredActionProcessor::suspend(bool on)
{
    if (target)
        target->suspend(on);
}

bool GFilteredActionProcessor::isSuspended() const { return target && target->isSuspended(); }

void GFilteredActionProcessor::setMenuUpdates(bool on, bool postNow)
{
    if (target)
        target->setMenuUpdates(on, postNow);
    GActionProcessorBase::setMenuUpdates(on, postNow);
}

void GFilteredActionProcessor::update(CmObject* sender, int32_t code)
{
    if (!sender || sender != target)
        return;
    // moveAccepted notifies this object's dependents itself, so passing this notice on would tell
    // them twice.
    if (ownChange) {
        ownChange = false;
        return;
    }
    // With menu updates off, the target's changes are neither posted to the menus nor passed on to
    // dependents.
    if (code != -1 && hasMenuUpdates()) {
        postUpdateEditMenus(this);
        changed(code);
    }
}
