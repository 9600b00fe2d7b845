#include "framework/gui/controls/UFrame.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

namespace {

using namespace schemeslot;

UBrush schemeBrush(UView* view, int32_t index)
{
    UScheme* scheme = view->getScheme();
    return scheme ? scheme->getBrush(index) : UBrush(UColor::standard(index));
}

} // namespace

UFrame::UFrame(const URect& r, int32_t style, const FString& n)
    : UView(r, n), frameStyle(style), brush(schemeBrush(this, kBrushWindowBack))
{
    updateClientRect();
}

UFrame::UFrame(const URect& r, int32_t style, int32_t brushIndex, const FString& n)
    : UView(r, n), frameStyle(style), brush(schemeBrush(this, brushIndex))
{
    updateClientRect();
}

void UFrame::updateClientRect()
{
    const int32_t width = size.getWidth(), height = size.getHeight();
    if (frameStyle == kSolidRect || frameStyle == kFrameRect) {
        client = URect(0, 0, width, height);
        return;
    }
    int32_t top = 2;
    if ((frameStyle == kDialogFrame || frameStyle == kGroupFrame) && !name.isEmpty()) {
        UScheme* scheme = getScheme();
        URect bounds;
        UOffscreen::measureStringBounds(scheme ? scheme->getFont(kFontLabel) : UFont(), name.text(), bounds);
        top = bounds.bottom - bounds.top + 4;
    }
    client = URect(2, top, width - 2, height - 2);
}

void UFrame::setName(const FString& text)
{
    UView::setName(text);
    updateClientRect();
}

bool UFrame::drawFrame(const URect&)
{
    UDrawPort port(this);
    port.useFrameCoordinates();
    port.setBrush(brush);
    if (frameStyle == kFrameRect || frameStyle == kSeparator)
        port.setPen(UPen(brush.color));
    if (frameStyle != kInvisible)
        if (UScheme* scheme = getScheme())
            scheme->drawFrame(port, URect(0, 0, size.getWidth(), size.getHeight()), frameStyle,
                              name.isEmpty() ? nullptr : name.text());
    return true;
}

const UBrush& UFrame::getBackground()
{
    if (frameStyle >= 0 && parent)
        return parent->getBackground();
    return brush;
}

bool UFrame::onMouseDown(const UPoint& p)
{
    if (frameStyle == kMouseDownTrue)
        return true;
    return UView::onMouseDown(p);
}

int32_t UFrame::notify(FMessage& message)
{
    return frameStyle == kWheelMoveTrue && message.isNamed("Wheel") ? 1 : 0;
}

void UFrame::setClientSize(const URect& wanted, bool invalidate)
{
    updateClientRect();
    const int32_t dw = wanted.getWidth() - getWidth(), dh = wanted.getHeight() - getHeight();
    if (dw == 0 && dh == 0)
        return;
    URect r = size;
    r.right += dw;
    r.bottom += dh;
    setSize(r, invalidate);
}
