#include "framework/gui/controls/UColorCell.h"

#include <new>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

namespace colorcell_detail {

constexpr int32_t kOutlineColor = 0, kUnderColor = 6;
constexpr int32_t kBevelOuterLight = 9, kBevelOuterDark = 1, kBevelInnerLight = 11, kBevelInnerDark = 5;
constexpr int32_t kGridFrameStyle = 3, kGridGap = 5, kFirstRowCount = 16;

UColorValue* freshValue(const UColor& color)
{
    auto* v = new (std::nothrow) UColorValue;
    if (v)
        v->setColorRGB(uint32_t(color.getRGB()));
    return v;
}

// Top and left edges in one colour, bottom and right in the other.
void bevel(UDrawPort& port, const URect& r, int32_t topLeft, int32_t bottomRight)
{
    port.setBrushColor(topLeft);
    port.fillRect(URect(r.left, r.top, r.right, r.top + 1));
    port.fillRect(URect(r.left, r.top, r.left + 1, r.bottom));
    port.setBrushColor(bottomRight);
    port.fillRect(URect(r.left, r.bottom - 1, r.right, r.bottom));
    port.fillRect(URect(r.right - 1, r.top, r.right, r.bottom));
}

} // namespace colorcell_detail

UColorCell::UColorCell(const URect& size, const UColor& color, int32_t s, int32_t r)
    : UControl(size, FString(), colorcell_detail::freshValue(color)), style(s), radius(r)
{
    // The control holds its own reference; the one of creation goes (a
    // failed allocation left the control's own fallback value).
    if (value && value->isTypeOf("UColorValue"))
        value->release();
    setFocusable(true);
}

UColorCell::UColorCell(const URect& size, UColorValue* v, int32_t s, int32_t r)
    : UControl(size, FString(), v), style(s), radius(r)
{
    setFocusable(true);
}

void UColorCell::setColor(const UColor& color)
{
    if (value && value->isTypeOf("UColorValue"))
        static_cast<UColorValue*>(value)->setColorRGB(uint32_t(color.getRGB()));
}

UColor UColorCell::getColor()
{
    UColor c;
    if (value && value->isTypeOf("UColorValue"))
        c.setRGB(int32_t(static_cast<UColorValue*>(value)->getColorRGB()));
    else
        c.setStandard(0);
    return c;
}

void UColorCell::setSelected(bool on)
{
    if (selected == on)
        return;
    selected = on;
    invalidate();
}

int32_t UColorCell::notify(FMessage& message)
{
    if (message.isNamed("Wheel"))
        return -1;
    return UControl::notify(message);
}

bool UColorCell::draw(const URect&)
{
    using namespace colorcell_detail;
    UDrawPort port(this);
    URect r(0, 0, getWidth(), getHeight());
    if (style & kSelection) {
        port.setBrush(UBrush(UColor("dialogback", kUnderColor)));
        port.fillRect(r);
        if (selected) {
            port.setPenColor(kOutlineColor);
            port.frameRect(r);
        }
        r.inset(1);
    }
    if (style & kBorder) {
        bevel(port, r, kBevelOuterLight, kBevelOuterDark);
        r.inset(1);
        bevel(port, r, kBevelInnerLight, kBevelInnerDark);
        r.inset(1);
    } else if (radius == 0) {
        port.setBrushColor(kUnderColor);
        port.fillRect(r);
    }
    if (style & kOutline) {
        port.setPenColor(kOutlineColor);
        port.frameRect(r);
        r.inset(1);
    }
    if ((style & kSelection) && !(style & kBorder))
        r.inset(1);
    port.setBrush(UBrush(getColor()));
    if (radius != 0)
        port.fillRoundRect(r, radius);
    else
        port.fillRect(r);
    return true;
}

bool UColorCell::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    if (isOffscreenDrawn())
        return invalidateRect(r);
    if ((style & kOffscreen) && drawRectBuffered(r))
        return true;
    draw(r);
    return true;
}

bool UColorCell::onMouseDown(const UPoint&)
{
    if (style & kClickThrough)
        return false;
    CmObject* target = value ? value->getTarget() : nullptr;
    if (!target)
        return true;
    FMessage message(kSelectedMessage);
    message.setObjectAttribute("ColorCell", this, false);
    UPoint corner(0, getHeight());
    getScreenPosition(corner);
    if (auto* where = new (std::nothrow) ::UPoint(corner))
        message.setObjectAttribute("where", where, true);
    if (style & kDoubleClick) {
        UController* controller = UController::getInstance();
        message.setIntAttribute("Dbl Click", controller && controller->isDoubleClick() ? 1 : 0);
    }
    target->notify(message);
    return true;
}

UColorCellArray::UColorCellArray(const URect& size, UValue* v) : UControl(size, FString(), v)
{
    using namespace colorcell_detail;
    cellWidth = (2 * getWidth()) / UColor::kStandardCount;
    if (cellWidth < 1)
        cellWidth = 1;
    const int32_t rowHeight = getHeight() / 2;
    int32_t x = 0, y = 0;
    for (int32_t i = 0; i < UColor::kStandardCount; ++i) {
        auto* frame = new (std::nothrow) UFrame(URect(x, y, x + cellWidth, y + rowHeight), kGridFrameStyle, FString());
        if (!frame)
            return;
        if (auto* cell = new (std::nothrow)
                UColorCell(URect(0, 0, cellWidth - kGridGap, rowHeight - kGridGap), UColor::standard(i), 0, 0))
            frame->addView(cell);
        addView(frame);
        x += cellWidth;
        if (i == kFirstRowCount - 1) {
            x = 0;
            y += rowHeight;
        }
    }
}

bool UColorCellArray::onMouseDown(const UPoint& p)
{
    const int32_t index = (p.y > getHeight() / 2 ? 16 : 0) + p.x / cellWidth;
    if (value)
        value->getIValue2()->setValue(index);
    return true;
}
