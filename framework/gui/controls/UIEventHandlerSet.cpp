/*
 * Keeps one handler per UI event and at most one of them marked as running. Firing an event stops
 * a different running handler and starts the event's own, and a handler's `finished` clears the
 * mark through its owner. The set counts references for its slots, while the owner and running
 * pointers are uncounted.
 */
#include "framework/gui/controls/UIEventHandlerSet.h"

void UIEventHandler::finished()
{
    if (owner)
        owner->clearRunning();
}

UIEventHandlerSet::UIEventHandlerSet(const UIEventHandlerSet& other) : CmObject(other)
{
    for (int32_t i = 0; i < kEventCount; ++i)
        if ((handlers[i] = other.handlers[i]))
            handlers[i]->addReference();
}

UIEventHandlerSet::~UIEventHandlerSet()
{
    for (UIEventHandler*& h : handlers)
        if (h) {
            // A handler that outlives its set must not report to it.
            if (h->getOwner() == this)
                h->setOwner(nullptr);
            h->release();
            h = nullptr;
        }
}

void UIEventHandlerSet::setHandler(int32_t event, UIEventHandler* handler)
{
    if (event < 0 || event >= kEventCount) {
        // The reference was handed over, so a refused event number must still use it up.
        if (handler)
            handler->release();
        return;
    }
    if (UIEventHandler* old = handlers[event]) {
        // The mark is dropped without calling `stop`.
        if (running == old)
            running = nullptr;
        if (old->getOwner() == this)
            old->setOwner(nullptr);
        old->release();
    }
    handlers[event] = handler;
    if (handler)
        handler->setOwner(this);
}

UIEventHandler* UIEventHandlerSet::getHandler(int32_t event) const
{
    return event >= 0 && event < kEventCount ? handlers[event] : nullptr;
}

bool UIEventHandlerSet::fire(int32_t event)
{
    UIEventHandler* handler = getHandler(event);
    if (handler) {
        if (running && running != handler)
            running->stop(true);
        // Set after `stop`, because a handler that reports `finished` from inside it clears the
        // mark.
        running = handler;
        handler->start();
        return true;
    }
    // The running handler stays named until it reports that it finished.
    if (running)
        running->stop(false);
    return true;
}
