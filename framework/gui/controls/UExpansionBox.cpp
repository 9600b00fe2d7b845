#include "framework/gui/controls/UExpansionBox.h"

#include "framework/gui/draw/UPen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

UExpansionBox::UExpansionBox(const URect& size, UValue* value, int32_t boxStyle, int32_t switchStyle)
    : USwitchBase(size, value, nullptr, switchStyle), boxStyle(boxStyle), backgroundColor(UColor::standard(1)),
      penColor(UColor::standard(0))
{
}

UExpansionBox::UExpansionBox(const UExpansionBox& other)
    : USwitchBase(other), boxStyle(other.boxStyle), backgroundColor(other.backgroundColor), penColor(other.penColor)
{
}

bool UExpansionBox::showsMinus()
{
    if (boxStyle & kMinus)
        return true;
    if (boxStyle & kPlus)
        return false;
    return value->getValue() > value->getMin();
}

bool UExpansionBox::draw(const URect&)
{
    URect bounds;
    getBounds(bounds);
    URect b(0, 0, kBoxSize, kBoxSize);
    b.centerIn(bounds);
    const bool minus = showsMinus();
    // The sign needs a middle pixel.
    if (b.getWidth() % 2 == 0)
        b.right -= 1;
    if (b.getHeight() % 2 == 0)
        b.bottom -= 1;

    UDrawPort port(this);
    const UPen pen(penColor);
    if (boxStyle & kTransparent) {
        if (UScheme* scheme = UScheme::getDefault() ? UScheme::getDefault() : getScheme())
            scheme->drawPanelFrame(port, b, true);
    } else {
        port.setPen(pen);
        port.setBrush(UBrush(backgroundColor));
        port.fillRect(b);
        port.frameRect(b);
    }
    port.setPen(pen);
    const int32_t m = (b.right - b.left) / 2;
    port.moveTo(UPoint(b.left + 2, b.top + m));
    port.lineTo(UPoint(b.right - 3, b.top + m));
    if (!minus) {
        port.moveTo(UPoint(b.left + m, b.top + 2));
        port.lineTo(UPoint(b.left + m, b.bottom - 3));
    }
    return true;
}

bool UExpansionBox::drawRect(const URect& r)
{
    if ((!(boxStyle & kTransparent) && getWidth() < 10) || !isVisible())
        return UView::drawRect(r);
    invalidateRect(r);
    if (!isOffscreenDrawn())
        if (UWindow* window = getWindow())
            window->redrawInvalid(true);
    return true;
}
