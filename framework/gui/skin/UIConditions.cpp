#include "framework/gui/skin/UIConditions.h"

namespace uiconditions {

// Set and read on the GUI thread only.
UIConditions* current = nullptr;

} // namespace uiconditions

UIConditions* UIConditions::getCurrent()
{
    return uiconditions::current;
}

void UIConditions::setCurrent(UIConditions* conditions)
{
    uiconditions::current = conditions;
}
