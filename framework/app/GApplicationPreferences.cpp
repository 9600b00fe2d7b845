#include "framework/app/GApplicationPreferences.h"

#include "framework/core/CmClassRecord.h"
#include "framework/gui/controls/ULinkView.h"
#include "framework/gui/window/UScheme.h"

CM_REGISTER_CLASS(GMaxUndoValue);
CM_REGISTER_CLASS(GPrefLink);

// ---- GMaxUndoValue ----

void GMaxUndoValue::toString(FString& out) const
{
    if (value == maximum)
        out.assign("oo");
    else
        UIntValue::toString(out);
}

void GMaxUndoValue::setText(const char* text)
{
    if (text && *text >= '0' && *text <= '9')
        UIntValue::setText(text);
    else
        setValue(maximum);
}

// ---- GPrefLink ----

UView* GPrefLink::createControl(const URect& rect)
{
    if (getName().isEmpty() || target.isEmpty())
        return nullptr;
    const int32_t height = UScheme::getDialogMetric("datafieldheight");
    return ULinkView::createTextLink(URect(rect.left, rect.top, rect.right, rect.top + height), getName(), target);
}
