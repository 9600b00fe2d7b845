#include "framework/gui/window/FControllerGroup.h"

#include <algorithm>

FControllerGroup::FControllerGroup(IController* first, bool holdsReferences) : holdsReferences(holdsReferences)
{
    add(first);
}

FControllerGroup::~FControllerGroup()
{
    std::vector<IController*> held;
    held.swap(members);
    if (holdsReferences)
        for (IController* member : held)
            member->release();
}

void FControllerGroup::add(IController* controller)
{
    if (!controller)
        return;
    members.push_back(controller);
    if (holdsReferences)
        controller->addRef();
}

void FControllerGroup::remove(IController* controller)
{
    auto found = std::find(members.begin(), members.end(), controller);
    if (found == members.end())
        return;
    members.erase(found);
    if (holdsReferences)
        controller->release();
}

bool FControllerGroup::isMember(IController* controller) const
{
    return std::find(members.begin(), members.end(), controller) != members.end();
}

uint32_t FControllerGroup::release()
{
    const uint32_t left = --refCount;
    if (left == 0)
        delete this;
    return left;
}

CmObject* FControllerGroup::getObject()
{
    return members.empty() ? nullptr : members.front()->getObject();
}

// The members are walked over a copy, skipping those an earlier answer
// removed: a question may add or remove members.
int32_t FControllerGroup::notify(FMessage& message)
{
    const std::vector<IController*> walk(members);
    for (IController* member : walk)
        if (isMember(member))
            if (int32_t answer = member->notify(message))
                return answer;
    return kMessageNotHandled;
}

UValue* FControllerGroup::getParameter(const char* name)
{
    const std::vector<IController*> walk(members);
    for (IController* member : walk)
        if (isMember(member))
            if (UValue* value = member->getParameter(name))
                return value;
    return nullptr;
}

bool FControllerGroup::checkCondition(const char* name)
{
    const std::vector<IController*> walk(members);
    for (IController* member : walk)
        if (isMember(member))
            if (member->checkCondition(name))
                return true;
    return false;
}

IController* FControllerGroup::getController(const char* name)
{
    const std::vector<IController*> walk(members);
    for (IController* member : walk)
        if (isMember(member))
            if (IController* controller = member->getController(name))
                return controller;
    return nullptr;
}

UView* FControllerGroup::createView(UIViewElement* element, UIDescription* description)
{
    const std::vector<IController*> walk(members);
    for (IController* member : walk)
        if (isMember(member))
            if (UView* view = member->createView(element, description))
                return view;
    return nullptr;
}

UView* FControllerGroup::verifyView(UView* view, UIViewElement* element)
{
    const std::vector<IController*> walk(members);
    for (IController* member : walk)
        if (isMember(member))
            if (UView* answer = member->verifyView(view, element); answer != view)
                return answer;
    return view;
}

void FControllerGroup::viewsCreated(UView* root, UIViewElement* element)
{
    const std::vector<IController*> walk(members);
    for (IController* member : walk)
        if (isMember(member))
            member->viewsCreated(root, element);
}
