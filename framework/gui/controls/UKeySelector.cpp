/*
 * Turns typed characters into a growing lower-case prefix and walks the source's items in a ring
 * until one begins with that prefix plus the new character. lastKeyTime doubles as the state flag:
 * while it is not -1 the selector counts as registered for the controller's idle messages, and
 * these drop the prefix when typing pauses.
 */
#include "framework/gui/controls/UKeySelector.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "platform/gui/Window.h"

#include <cstring>

namespace {

char selectorLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool selectorBeginsWith(const char* text, const std::string& prefix)
{
    for (size_t i = 0; i < prefix.size(); ++i)
        if (!text[i] || selectorLower(text[i]) != prefix[i])
            return false;
    return true;
}

} // namespace

UKeySelector::UKeySelector(const UKeySelector& other)
    : CmObject(other), source(other.source), prefix(other.prefix), lastKeyTime(other.lastKeyTime)
{
    // The copy ends its prefix on its own idle ticks.
    if (isActive())
        if (UController* c = UController::getInstance())
            c->addIdleReceiver(this);
}

UKeySelector::~UKeySelector()
{
    if (isActive())
        if (UController* c = UController::getInstance())
            c->removeIdleReceiver(this);
}

void UKeySelector::forget()
{
    // Unregister while lastKeyTime still holds a time: isActive() reads it, so clearing it first
    // would skip the removal.
    if (isActive())
        if (UController* c = UController::getInstance())
            c->removeIdleReceiver(this);
    prefix.clear();
    lastKeyTime = -1;
}

bool UKeySelector::onKeyDown(const UKeyCode& key)
{
    const bool printable = key.character >= 0x20 && key.character != 0x7F;
    if (key.modifiers || !source || !printable) {
        if (isActive())
            forget();
        return false;
    }
    const char c = selectorLower(char(key.character));
    void* context = nullptr;
    int32_t start = -1;
    const char* text = source->first(start, context);
    if (!text)
        return false;
    int32_t index = start;
    // A first character starts behind the current item, so typing it again after the pause moves
    // on; with a longer prefix the current item is tested first and can stay selected.
    if (prefix.empty()) {
        text = source->next(index, context);
        if (index == start) {
            source->select(-1, context);
            return false;
        }
    }
    do {
        if (text && std::strlen(text) > prefix.size() && selectorLower(text[prefix.size()]) == c &&
            (prefix.empty() || selectorBeginsWith(text, prefix))) {
            if (!isActive())
                if (UController* controller = UController::getInstance())
                    controller->addIdleReceiver(this);
            lastKeyTime = int32_t(platform::tickCount());
            prefix.push_back(c);
            source->select(index == start ? -1 : index, context);
            return true;
        }
        text = source->next(index, context);
    } while (index != start);
    // A full round without a hit leaves the prefix and its time as they were: the character is
    // dropped.
    source->select(-1, context);
    return false;
}

int32_t UKeySelector::notify(FMessage& message)
{
    if (!message.isNamed("Idle"))
        return 0;
    // A key at tick 5000 still counts at 6000 and is forgotten at 6001.
    if (isActive() && int32_t(platform::tickCount()) - lastKeyTime <= kForgetAfter)
        return 1;
    forget();
    return 1;
}
