/*
 * Keeps the text of its value current in valueText while painting only a brush-filled rectangle,
 * since drawText() does nothing here.
 */
#include "framework/gui/controls/USegmentedValueBox.h"

#include "framework/core/CmClassRecord.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

#include <algorithm>

CM_REGISTER_CLASS(USegmentedValueBox);

USegmentedValueBox::USegmentedValueBox() = default;

USegmentedValueBox::USegmentedValueBox(const URect& size, int32_t style, const FString& name, UValue* v)
    : UTextDisplay(size, style, v, name, -1)
{
    if (UScheme* s = scheme())
        brush = s->getBrush(kBrushDataField);
    updateClientRect();
    if (!name.isEmpty())
        textWidth = std::min(100, size.getWidth());
    setFocusable(true);
    // Fills valueText at once, without waiting for the value's first change.
    update(value, kChanged);
}

void USegmentedValueBox::update(CmObject* sender, int32_t code)
{
    // The second test stops a null sender from matching a box without a value, which would call
    // through null.
    if (sender == value && value)
        value->toString(valueText);
    UControl::update(sender, code);
}

bool USegmentedValueBox::draw(const URect&)
{
    UDrawPort port(this);
    const URect r(0, 0, getWidth(), getHeight());
    port.setBrush(brush);
    port.fillRect(r);
    drawText(port, r);
    return true;
}
