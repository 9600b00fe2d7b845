#include "framework/app/GTool.h"

#include "framework/gui/draw/UCursor.h"

GTool::GTool(const GTool& other)
    : CmObject(other), flags(other.flags), currentOption(other.currentOption), cursorMode(other.cursorMode)
{
    options.setOwnership(CmContainer::kOwned);
    for (int32_t i = 0, n = other.options.count(); i < n; ++i)
        options.add(other.options.at(i)->clone());
}

UCursor* GTool::getCursor(const UPoint&)
{
    if (GToolOption* option = getOption(getOptionIndex()); option && option->getCursor()) {
        option->getCursor()->addRef();
        return option->getCursor();
    }
    return UCursor::get(0);
}

CmObject* GTool::getIcon()
{
    GToolOption* option = getOption(getOptionIndex());
    return option ? option->getIcon() : nullptr;
}

void GTool::addOption(const char* name, int32_t tag, CmObject* icon, UCursor* cursor)
{
    if (options.count() == 0)
        currentOption = tag;
    options.add(new GToolOption(name, tag, icon, cursor));
}

GToolOption* GTool::getOption(int32_t index) const
{
    return index >= 0 && index < options.count() ? static_cast<GToolOption*>(options.at(index)) : nullptr;
}

int32_t GTool::getOptionIndex() const
{
    if (currentOption < 0)
        return -1;
    for (int32_t i = 0, n = options.count(); i < n; ++i)
        if (getOption(i)->getTag() == currentOption)
            return i;
    return -1;
}

void GTool::selectOptionByIndex(int32_t index)
{
    if (GToolOption* option = getOption(index))
        setOption(option->getTag());
}

bool GTool::setCursorState(int32_t state)
{
    if (state == cursorMode)
        return false;
    cursorMode = state;
    return true;
}
