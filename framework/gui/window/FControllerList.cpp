#include "framework/gui/window/FControllerList.h"

#include <string>
#include <string_view>
#include <vector>

FControllerEntry::FControllerEntry(const char* name, IController* controller)
    : name(name ? name : ""), controller(controller)
{
    if (controller)
        controller->addRef();
}

FControllerEntry::FControllerEntry(const FControllerEntry& other)
    : CmObject(other), name(other.name), controller(other.controller)
{
    if (controller)
        controller->addRef();
}

FControllerEntry::~FControllerEntry()
{
    if (controller)
        controller->release();
}

FControllerList::FControllerList()
{
    entries.setOwnership(CmContainer::kOwned);
}

FControllerList::FControllerList(const FControllerList& other)
    : IController(other), dottedPaths(other.dottedPaths), busy(other.busy)
{
    entries.setOwnership(CmContainer::kOwned);
    for (int32_t i = 0; i < other.entries.getSize(); ++i)
        if (CmObject* entry = other.entries.at(i))
            if (CmObject* copy = entry->clone())
                entries.append(copy);
}

IController* FControllerList::addController(const char* name, IController* controller)
{
    entries.append(new FControllerEntry(name, controller));
    return controller;
}

void FControllerList::removeController(IController* controller)
{
    for (int32_t i = 0; i < entries.getSize(); ++i)
        if (static_cast<FControllerEntry*>(entries.at(i))->getController() == controller) {
            entries.removeAt(i);
            return;
        }
}

IController* FControllerList::getControllerAt(int32_t index) const
{
    auto* entry = static_cast<FControllerEntry*>(entries.at(index));
    return entry ? entry->getController() : nullptr;
}

int32_t FControllerList::notify(FMessage& message)
{
    if (busy)
        return kMessageNotHandled;
    busy = true;
    // Entries are held for the walk: a controller may remove entries while it
    // handles the message.
    std::vector<FControllerEntry*> walk;
    for (int32_t i = 0; i < entries.getSize(); ++i) {
        auto* entry = static_cast<FControllerEntry*>(entries.at(i));
        entry->addReference();
        walk.push_back(entry);
    }
    int32_t answer = kMessageNotHandled;
    for (FControllerEntry* entry : walk) {
        if (answer == kMessageHandled)
            break;
        if (IController* controller = entry->getController()) {
            const int32_t result = controller->notify(message);
            if (result == kMessageHandled)
                answer = kMessageHandled;
            else if (result == kMessageSeen)
                answer = kMessageSeen;
        }
    }
    for (FControllerEntry* entry : walk)
        entry->removeReference();
    busy = false;
    return answer;
}

IController* FControllerList::getController(const char* name)
{
    if (isEmptyText(name))
        return nullptr;
    const std::string_view whole(name);
    if (dottedPaths && whole.find('.') != std::string_view::npos) {
        IController* reached = this;
        size_t start = 0;
        while (reached) {
            const size_t dot = whole.find('.', start);
            FString piece(std::string(whole.substr(start, dot == std::string_view::npos ? whole.size() - start
                                                                                       : dot - start))
                              .c_str());
            piece.trim();
            reached = reached->getController(piece.text());
            if (dot == std::string_view::npos)
                break;
            start = dot + 1;
        }
        if (reached)
            return reached;
    }
    for (int32_t i = 0; i < entries.getSize(); ++i) {
        auto* entry = static_cast<FControllerEntry*>(entries.at(i));
        if (entry->getName().compare(name) == 0)
            return entry->getController();
    }
    return nullptr;
}
