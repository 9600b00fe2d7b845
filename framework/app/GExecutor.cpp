/*
 * Runs, undoes, redoes, merges and describes the work behind an action. A message from the action
 * reaches notify, which calls the matching virtual operation and records the new state; the run
 * and record helpers first tie executor and action together, then pass the action to a processor.
 * A macro executor forwards these operations to its parts, in list order for execute and redo and
 * backwards for undo. An operation need not set its executor's own state, because the calling code
 * does so afterwards.
 */
#include "framework/app/GExecutor.h"

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"

CM_REGISTER_ABSTRACT_CLASS(GExecutor);
CM_REGISTER_CLASS(GMacroExecutor);

// ---------------------------------------------------------------------------
// GExecutor

bool GExecutor::getDescription(FString&) { return false; }
bool GExecutor::containsType(const char* className) { return isTypeOf(className); }
void GExecutor::redo() { execute(); }
bool GExecutor::unite(GExecutor*) { return false; }
void GExecutor::setState(int16_t newState) { state = newState; }

int32_t GExecutor::notify(FMessage& message)
{
    GAction* action = cmCast<GAction>(message.getObjectAttribute("Action"));
    if (message.isNamed("Execute")) {
        execute();
        if (hasEffect() && action)
            action->setDone(true);
        setState(kExecuted);
        return 1;
    }
    if (message.isNamed("Undo")) {
        undo();
        setState(kUndone);
        return 1;
    }
    if (message.isNamed("Redo")) {
        redo();
        setState(kExecuted);
        return 1;
    }
    if (message.isNamed("UniteActions")) {
        // The previous executor is the one its action keeps alive, not the
        // action's plain executor pointer.
        auto* previous = cmCast<GAction>(message.getObjectAttribute("PrevAction"));
        CmObject* previousExecutor = previous ? previous->getObject("Executor") : nullptr;
        if (!previousExecutor || !previousExecutor->isA(getClassName()))
            return 0;
        // The older executor absorbs this newer one, so the direction of the call matters. The
        // class check above also makes the cast valid, as this executor's class derives from
        // GExecutor.
        return static_cast<GExecutor*>(previousExecutor)->unite(this) ? 1 : 0;
    }
    if (message.isNamed("Get Action Description")) {
        auto* string = cmCast<CmString>(message.getObjectAttribute("String"));
        if (!string)
            return -1;
        return getDescription(*string) ? 1 : -1;
    }
    return 0;
}

void GExecutor::attach(GAction* action, const char* description)
{
    if (!action)
        return;
    // Attached already: the entry holds its reference.
    if (action->getObject("Executor") != this) {
        // This extra reference is the one the action keeps, so the caller still owns its own and
        // has to release it.
        addReference();
        action->setObject("Executor", this, true);
    }
    action->setExecutor(this);
    action->setDescription(description);
}

void GExecutor::runAction(GAction* action, const char* description, GActionProcessorBase* processor)
{
    if (!action)
        return;
    attach(action, description);
    if (processor)
        processor->execute(action);
    else
        action->perform(); // nowhere to keep it: the work is still done
}

void GExecutor::run(const char* description, GActionProcessorBase* processor)
{
    auto* action = new (std::nothrow) GAction("Edit", "Command");
    if (!action)
        return;
    runAction(action, description, processor);
    // Drops the creation reference; the action lives on only if something it was passed to took
    // one of its own.
    action->removeReference();
}

void GExecutor::recordDone(GAction* action, const char* description, GActionProcessorBase* processor)
{
    if (!action)
        return;
    attach(action, description);
    // Nothing is executed here, so the done mark and the executed state that notify would set are
    // set by hand.
    action->setDone(true);
    setState(kExecuted);
    if (processor)
        processor->record(action);
}

void GExecutor::recordNew(const char* description, GActionProcessorBase* processor)
{
    auto* action = new (std::nothrow) GAction("Edit", "Command");
    if (!action)
        return;
    recordDone(action, description, processor);
    action->removeReference();
}

void GExecutor::executeNow()
{
    // The reset also covers a rerun after undoNow: during execute the state reads kNew, not
    // kUndone.
    setState(kNew);
    execute();
    setState(kExecuted);
}

bool GExecutor::undoNow()
{
    if (state != kExecuted)
        return false;
    undo();
    setState(kUndone);
    return true;
}

// ---------------------------------------------------------------------------
// GMacroExecutor

GMacroExecutor::GMacroExecutor() { parts.setOwnership(CmContainer::kOwned); }

GMacroExecutor::GMacroExecutor(const GMacroExecutor& other) : GExecutor(other), parts(other.parts) {}

GMacroExecutor::GMacroExecutor(GAction* action) : GMacroExecutor()
{
    CmObject* held = action ? action->getObject("Executor") : nullptr;
    auto* part = cmCast<GExecutor>(held);
    // Without an executed executor to wrap, the macro stays empty and in state kNew, and the
    // action does not hold it.
    if (!part || part->getState() != kExecuted)
        return;
    state = kExecuted;
    // Only the effect bit is taken from the part: with the macro's initial flags 3, a part with
    // flags 1 gives 1 and a part with flags 3 gives 3.
    flags = int16_t((flags & ~kEffect) | (part->getFlags() & kEffect));
    // The list gets its own reference before the action's attribute, which holds the part, is
    // removed; the other order could destroy the part.
    part->addReference();
    parts.append(part);
    action->removeAttribute("Executor");
    // The action takes over the creator's reference.
    action->setObject("Executor", this, true);
}

bool GMacroExecutor::getDescription(FString& string)
{
    bool described = false;
    int32_t count = 0;
    CmDLinkedListIterator it(&parts);
    while (auto* part = static_cast<GExecutor*>(it.next())) {
        FString text;
        // A part without a description leaves no separator and does not count towards the limit:
        // "A", none, "B" gives "A, B".
        if (!part->getDescription(text))
            continue;
        if (described)
            string.append(", ");
        string.appendString(text);
        described = true;
        if (++count == kMaxDescribedParts) {
            string.append("...");
            break;
        }
    }
    return described;
}

bool GMacroExecutor::containsType(const char* className)
{
    if (isTypeOf(className))
        return true;
    CmDLinkedListIterator it(&parts);
    while (auto* part = static_cast<GExecutor*>(it.next())) {
        if (part->containsType(className))
            return true;
    }
    return false;
}

void GMacroExecutor::execute()
{
    if (parts.isEmpty()) {
        flags &= ~kEffect;
        return;
    }
    CmDLinkedListIterator it(&parts);
    // Read without advancing, because the step depends on the result: removing a part already
    // leaves the iterator at the following one, so next is called just for parts that stay.
    while (auto* part = static_cast<GExecutor*>(it.current())) {
        part->execute();
        part->setState(kExecuted);
        if (part->hasFailed()) {
            // Roll back what ran before the failing part (parts without
            // effect have already left), then end without effect.
            it.previous();
            // The call before the loop passed over the failing part itself, which is not undone.
            // With parts A, B, C and a failure in C, B is undone before A.
            while (auto* earlier = static_cast<GExecutor*>(it.previous())) {
                earlier->undo();
                earlier->setState(kUndone);
            }
            // Initial flags 3 become 5: failed set, effect cleared. The parts are then dropped, so
            // a later undo or redo finds nothing to do.
            flags = int16_t((flags | kFailed) & ~kEffect);
            parts.removeAll();
            return;
        }
        if (!part->hasEffect())
            parts.removeCurrent(&it);
        else
            it.next();
    }
    if (parts.isEmpty())
        flags &= ~kEffect;
}

void GMacroExecutor::undo()
{
    CmDLinkedListIterator it(&parts);
    // previous returns the current part and then steps back, so starting at the last one includes
    // it.
    it.last();
    while (auto* part = static_cast<GExecutor*>(it.previous())) {
        part->undo();
        part->setState(kUndone);
    }
}

void GMacroExecutor::redo()
{
    CmDLinkedListIterator it(&parts);
    while (auto* part = static_cast<GExecutor*>(it.next())) {
        part->redo();
        part->setState(kExecuted);
    }
}

bool GMacroExecutor::unite(GExecutor* next)
{
    auto* other = cmCast<GMacroExecutor>(next);
    if (!other || other->parts.count() != parts.count())
        return false;
    CmDLinkedListIterator mine(&parts);
    CmDLinkedListIterator theirs(&other->parts);
    while (auto* part = static_cast<GExecutor*>(mine.next())) {
        auto* otherPart = static_cast<GExecutor*>(theirs.next());
        if (!otherPart || !otherPart->isA(part->getClassName()) || !part->unite(otherPart))
            return false;
    }
    return true;
}

void GMacroExecutor::setState(int16_t newState)
{
    GExecutor::setState(newState);
    CmDLinkedListIterator it(&parts);
    while (auto* part = static_cast<GExecutor*>(it.next()))
        part->setState(newState);
}

void GMacroExecutor::addPart(GExecutor* part)
{
    if (part)
        parts.append(part);
}

bool GMacroExecutor::addAndExecute(GExecutor* part)
{
    if (!part || state != kExecuted)
        return false;
    part->execute();
    part->setState(kExecuted);
    // A kept part goes to the end of the list, so undo reaches it first and redo last.
    if (part->hasEffect())
        parts.append(part);
    else
        part->removeReference();
    return true;
}
