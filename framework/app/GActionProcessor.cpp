#include "framework/app/GActionProcessor.h"

#include "framework/app/GAction.h"
#include "framework/app/GActionStackDialog.h"
#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/window/UApplication.h"
#include "platform/gui/Window.h"

CM_REGISTER_CLASS(GActionProcessorBase);
CM_REGISTER_CLASS(GActionProcessor);

GActionProcessorBase* GActionProcessor::defaultProcessor = nullptr;
int32_t GActionProcessor::maxUndo = -1;
GAction* GActionProcessor::recordingAction = nullptr;
GActionProcessorBase* GActionProcessor::recordingProcessor = nullptr;

// ---------------------------------------------------------------------------
// GActionProcessorBase

GActionProcessorBase::GActionProcessorBase(const GActionProcessorBase& other)
    : CmObject(other), flags(other.flags), suspendCount(other.suspendCount)
{
}

GActionProcessorBase::~GActionProcessorBase()
{
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    // The process-wide pointers hold no reference: never leave them dangling.
    if (GActionProcessor::recordingProcessor == this)
        GActionProcessor::recordingProcessor = nullptr;
    if (GActionProcessor::defaultProcessor == this)
        GActionProcessor::defaultProcessor = nullptr;
}

void GActionProcessorBase::execute(GAction* action)
{
    if (!action)
        return;
    action->perform();
    record(action);
}

void GActionProcessorBase::record(GAction*) {}
void GActionProcessorBase::undo() {}
void GActionProcessorBase::redo() {}
void GActionProcessorBase::clear() {}
bool GActionProcessorBase::removeActionsOf(CmObject*) { return false; }
bool GActionProcessorBase::removeAction(GAction*) { return false; }
GAction* GActionProcessorBase::findAction(GActionFilter*) { return nullptr; }
GAction* GActionProcessorBase::findEntry(GActionFilter*) { return nullptr; }
GAction* GActionProcessorBase::getTopUndo() { return nullptr; }
GAction* GActionProcessorBase::getTopRedo() { return nullptr; }

void GActionProcessorBase::suspend(bool on)
{
    // Not clamped: an unmatched off takes the count below 0.
    if (on) {
        if (++suspendCount == 1)
            postUpdateEditMenus(this);
    } else {
        if (--suspendCount == 0)
            postUpdateEditMenus(this);
    }
}

bool GActionProcessorBase::isSuspended() const { return suspendCount > 0; }

void GActionProcessorBase::setMenuUpdates(bool on, bool postNow)
{
    if (hasMenuUpdates() == on)
        return;
    if (!on) {
        flags &= ~kMenuUpdates;
        return;
    }
    flags |= kMenuUpdates;
    if (postNow)
        postUpdateEditMenus(this);
    changed(kChanged);
}

void GActionProcessorBase::postUpdateEditMenus(GActionProcessorBase*)
{
    UApplication* application = UApplication::getInstance();
    FMessenger* messenger = FMessenger::getInstance();
    if (!application || !messenger)
        return;
    auto* message = new (std::nothrow) FMessage("UpdateEditMenus");
    if (message)
        messenger->postMessage(application, message, true);
}

// ---------------------------------------------------------------------------
// GActionProcessor

GActionProcessor::GActionProcessor()
{
    undoStack.setOwnership(CmContainer::kOwned);
    redoStack.setOwnership(CmContainer::kOwned);
}

GActionProcessor::GActionProcessor(const GActionProcessor& other)
    : GActionProcessorBase(other), undoStack(other.undoStack), redoStack(other.redoStack),
      lastRecordTime(other.lastRecordTime)
{
}

GActionProcessor::~GActionProcessor()
{
    if (recordingProcessor == this)
        recordingProcessor = nullptr;
}

void GActionProcessor::record(GAction* action)
{
    if (!action || !action->isDone())
        return;
    action->addReference();

    if (recordingAction) {
        // A macro replays: the group takes the action, the histories stay as they are.
        recordingAction->addSubAction(action);
        if (!recordingProcessor)
            recordingProcessor = this;
        return;
    }

    uint32_t now = platform::tickCount();
    auto* top = static_cast<GAction*>(undoStack.top());
    CmObject* executor = action->getExecutor();
    if (top && int32_t(now - lastRecordTime) < kUniteMilliseconds && executor && action->countSubActions(false) == 0) {
        FMessage message("UniteActions");
        message.setObjectAttribute("Action", action, false);
        message.setObjectAttribute("PrevAction", top, false);
        if (executor->notify(message) == 1) {
            // The top action absorbed the new one.
            lastRecordTime = now;
            action->removeReference();
            return;
        }
    }

    lastRecordTime = now;
    if (!redoStack.isEmpty())
        redoStack.removeAll();
    while (maxUndo != -1 && !undoStack.isEmpty() && undoStack.count() >= maxUndo) {
        if (CmObject* oldest = undoStack.removeLast())
            oldest->removeReference();
    }
    if (maxUndo != 0)
        undoStack.push(action);
    else
        action->removeReference();

    if (hasMenuUpdates())
        postUpdateEditMenus(this);
    changed(kRecorded);
}

void GActionProcessor::undo()
{
    if (isSuspended() || undoStack.isEmpty())
        return;
    auto* action = static_cast<GAction*>(undoStack.pop());
    action->undo();
    redoStack.push(action);
    if (hasMenuUpdates())
        postUpdateEditMenus(this);
    changed(kUndone);
}

void GActionProcessor::redo()
{
    if (isSuspended() || redoStack.isEmpty())
        return;
    auto* action = static_cast<GAction*>(redoStack.pop());
    action->redo();
    undoStack.push(action);
    if (hasMenuUpdates())
        postUpdateEditMenus(this);
    changed(kRedone);
}

void GActionProcessor::clear()
{
    undoStack.removeAll();
    redoStack.removeAll();
    changed(kCleared);
}

bool GActionProcessor::removeActionsOf(CmObject* executor)
{
    bool removed = false;
    for (CmStack* stack : {&undoStack, &redoStack}) {
        CmLinkedListIterator it(stack);
        while (auto* entry = static_cast<GAction*>(it.current())) {
            if (entry->usesExecutor(executor)) {
                stack->removeCurrent(&it);
                removed = true;
            } else {
                it.next();
            }
        }
    }
    if (removed && hasMenuUpdates()) {
        postUpdateEditMenus(this);
        changed(kChanged);
    }
    return true;
}

bool GActionProcessor::removeFromStack(CmStack& stack, GAction* action)
{
    for (CmLinkedListIterator it(&stack); auto* entry = static_cast<GAction*>(it.next());) {
        if (entry == action) {
            stack.removeElement(entry);
            return true;
        }
        if (entry->removeSubAction(action)) {
            // A group left without any executor does nothing on undo any more.
            if (!entry->hasExecutor())
                stack.removeElement(entry);
            return true;
        }
    }
    return false;
}

bool GActionProcessor::removeAction(GAction* action)
{
    if (!action)
        return false;
    if (recordingAction && recordingAction->removeSubAction(action))
        return true;
    if (!removeFromStack(undoStack, action) && !removeFromStack(redoStack, action))
        return false;
    if (hasMenuUpdates()) {
        postUpdateEditMenus(this);
        changed(kChanged);
    }
    return true;
}

GAction* GActionProcessor::findInStack(const CmStack& stack, GActionFilter* filter, bool entry)
{
    for (CmLinkedListIterator it(&stack); auto* candidate = static_cast<GAction*>(it.next());) {
        if (filter->accept(candidate))
            return candidate;
        if (GAction* found = candidate->findSubAction(*filter))
            return entry ? candidate : found;
    }
    return nullptr;
}

GAction* GActionProcessor::findAction(GActionFilter* filter)
{
    if (!filter)
        return nullptr;
    if (recordingAction) {
        if (GAction* found = recordingAction->findSubAction(*filter))
            return found;
    }
    if (GAction* found = findInStack(undoStack, filter, false))
        return found;
    return findInStack(redoStack, filter, false);
}

GAction* GActionProcessor::findEntry(GActionFilter* filter)
{
    if (!filter)
        return nullptr;
    if (GAction* found = findInStack(undoStack, filter, true))
        return found;
    return findInStack(redoStack, filter, true);
}

GAction* GActionProcessor::getTopUndo() { return static_cast<GAction*>(undoStack.top()); }
GAction* GActionProcessor::getTopRedo() { return static_cast<GAction*>(redoStack.top()); }

void GActionProcessor::showHistory()
{
    if (undoStack.isEmpty() && redoStack.isEmpty())
        return;
    auto* dialog = new GActionStackDialog(this, &undoStack, &redoStack);
    dialog->runModal();
    dialog->release();
}
