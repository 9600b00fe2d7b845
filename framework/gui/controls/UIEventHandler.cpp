#include "framework/gui/controls/UIEventHandler.h"

void UIEventHandler::finished()
{
    if (entry)
        entry->clearCurrent();
}

UIEventEntry::UIEventEntry(const UIEventEntry& other) : CmObject(other)
{
    for (int32_t i = 0; i < kEventCount; ++i)
        if ((handlers[i] = other.handlers[i]))
            handlers[i]->addReference();
}

UIEventEntry::~UIEventEntry()
{
    for (UIEventHandler*& h : handlers)
        if (h) {
            // A handler that outlives its entry must not report to it.
            if (h->getEntry() == this)
                h->setEntry(nullptr);
            h->release();
            h = nullptr;
        }
}

void UIEventEntry::setHandler(int32_t event, UIEventHandler* handler)
{
    if (event < 0 || event >= kEventCount) {
        if (handler)
            handler->release();
        return;
    }
    if (UIEventHandler* old = handlers[event]) {
        if (current == old)
            current = nullptr;
        if (old->getEntry() == this)
            old->setEntry(nullptr);
        old->release();
    }
    handlers[event] = handler;
    if (handler)
        handler->setEntry(this);
}

UIEventHandler* UIEventEntry::getHandler(int32_t event) const
{
    return event >= 0 && event < kEventCount ? handlers[event] : nullptr;
}

bool UIEventEntry::fire(int32_t event)
{
    UIEventHandler* handler = getHandler(event);
    if (handler) {
        if (current && current != handler)
            current->stop(true);
        current = handler;
        handler->execute();
        return true;
    }
    // The running handler stays current until it reports that it finished.
    if (current)
        current->stop(false);
    return true;
}
