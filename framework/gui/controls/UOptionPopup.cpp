#include "framework/gui/controls/UOptionPopup.h"

#include "framework/core/CmClassRecord.h"
#include "framework/gui/value/UValue.h"

CM_REGISTER_ABSTRACT_CLASS(UOptionPopup);

UOptionPopup::UOptionPopup(const URect& r, int32_t s, UValue* v, const FString& name, int32_t width)
    : UOptionMenu(r, s, v, name, width)
{
}

UOptionPopup::~UOptionPopup() = default;

bool UOptionPopup::onMouseDown(const UPoint&)
{
    if (!value || !value->isEnabled())
        return true;
    return popup();
}

bool UOptionPopup::drawRect(const URect& r) { return UTextDisplay::drawRect(r); }
