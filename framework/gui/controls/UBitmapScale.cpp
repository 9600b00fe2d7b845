/*
 * Draws a level as a bitmap revealed in whole segments, with the background filling the rest, and
 * can let the mouse set the value. An optional second value adds a marker one segment long; the
 * control registers as its dependent, so changes arrive through update() and lead to a redraw. A
 * press runs its own loop until the buttons are up, with all changes between one beginEdit() and
 * one endEdit().
 */
#include "framework/gui/controls/UBitmapScale.h"

#include <cmath>

#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

namespace {

constexpr int16_t kScaleModePlain = 4;

UBitmap* hold(UBitmap* b)
{
    if (b)
        b->addRef();
    return b;
}

void drop(UBitmap* b)
{
    if (b)
        b->release();
}

} // namespace

UBitmapScale::UBitmapScale(const URect& size, UValue* value, int32_t style, UBitmap* scale, UBitmap* background,
                           const UPoint& offset)
    : UControl(size, FString(), value), scale(hold(scale)), background(hold(background)), offset(offset),
      style(style)
{
}

UBitmapScale::UBitmapScale(const URect& size, UValue* value, UValue* second, int32_t style, UBitmap* scale,
                           UBitmap* background, const UPoint& offset)
    : UBitmapScale(size, value, style, scale, background, offset)
{
    // The base constructor is given only the first value, so the second needs its own registration
    // here and its own removal in the destructor.
    this->second = second;
    if (second)
        second->addDependent(this);
}

UBitmapScale::UBitmapScale(const UBitmapScale& other)
    : UControl(other), segmentSize(other.segmentSize), second(other.second), scale(hold(other.scale)),
      background(hold(other.background)), offset(other.offset), style(other.style)
{
    // Registration belongs to the object, not to the pointer: the copy has to sign up itself to
    // hear of changes.
    if (second)
        second->addDependent(this);
}

UBitmapScale::~UBitmapScale()
{
    if (second)
        second->removeDependent(this);
    drop(scale);
    drop(background);
}

void UBitmapScale::update(CmObject* sender, int32_t code)
{
    UControl::update(sender, code);
    if (!second || sender != second)
        return;
    if (code == kChanged)
        drawRect(URect(0, 0, getWidth(), getHeight()));
    else if (code == kDestroyed) {
        // Clearing the pointer keeps the destructor and later draws away from a value that is
        // gone; the marker then disappears.
        second->removeDependent(this);
        second = nullptr;
    }
}

int32_t UBitmapScale::notify(FMessage& message)
{
    if (message.isNamed("Wheel"))
        return 1;
    return UControl::notify(message);
}

float UBitmapScale::getNormalizedValue() { return value ? value->getIValue2()->getNormalized() : 0.0f; }

float UBitmapScale::getNormalizedMaximum() { return second ? second->getIValue2()->getNormalized() : 0.0f; }

bool UBitmapScale::draw(const URect& update)
{
    if (!scale)
        return true;
    const int32_t w = scale->getWidth(), h = scale->getHeight(), s = segment();
    UDrawPort port(this);
    URect lit(0, 0, w, h);
    int32_t n = 0;
    if (isVertical()) {
        n = int32_t(float(h) * getNormalizedValue());
        // The level is cut down to whole segments. With a height of 100, segments of 8 and a value
        // of 0.5, 50 becomes 48, so the lit part runs from 52 to 100 and the background fills 0 to
        // 52.
        n -= n % s;
        lit.top = h - n;
    } else {
        n = int32_t(float(w) * getNormalizedValue());
        n -= n % s;
        lit.right = n;
    }
    if (!lit.isEmpty())
        port.drawBitmap(scale, lit, lit, kScaleModePlain);
    const URect unlit = isVertical() ? URect(0, 0, w, h - n) : URect(n, 0, getWidth(), h);
    if (!unlit.isEmpty() && background) {
        URect source = unlit;
        source.offset(offset.x, offset.y);
        port.drawBitmap(background, source, unlit, kScaleModePlain);
    }
    const float held = getNormalizedMaximum();
    if (second && held > 0) {
        int32_t m = int32_t(float(isVertical() ? h : w) * held);
        // At the same height and segment size, 0.75 gives 75, cut to 72, and the marker covers 28
        // to 36: the topmost segment that such a level would light.
        m -= m % s;
        URect marker = isVertical() ? URect(0, h - m, w, std::min(h - m + s, h)) : URect(m, 0, std::min(m + s, w), h);
        if (!marker.isEmpty())
            port.drawBitmap(scale, marker, marker, kScaleModePlain);
    }
    return true;
}

bool UBitmapScale::drawRect(const URect& r)
{
    if (!isVisible())
        return false;
    // Painting directly is possible only when the two bitmaps cover the area between them. If one
    // is missing or the scale has a transparent colour, what lies beneath must be repainted too,
    // so the window is told to redraw right away.
    if (isOffscreenDrawn()) {
        invalidateRect(r);
    } else if (!scale || scale->hasTransparentColor() || !background) {
        invalidateRect(r);
        if (UWindow* w = getWindow())
            w->redrawInvalid(true);
    } else {
        draw(r);
    }
    return true;
}

bool UBitmapScale::onMouseDown(const UPoint& press)
{
    if (!value->isEnabled() || !(style & kManipulate))
        return true;
    const int32_t minimum = value->getMin();
    const int64_t range = int64_t(value->getMax()) - minimum;
    const int32_t length = isVertical() ? getHeight() : getWidth();
    // A scale with no length has no position to drag to.
    if (length <= 0)
        return true;
    const bool reversed = value->getKind() & UValue::kKindReversed;
    int64_t current = int64_t(value->getValue()) - minimum;
    int64_t last = current;
    UController* controller = UController::getInstance();
    value->beginEdit();
    UPoint p = press;
    for (;;) {
        int64_t v;
        // Vertical scales grow upwards. With a length of 200 and a range of 100, y = 50 gives 75,
        // or 25 when reversed.
        if (isVertical()) {
            v = reversed ? (int64_t(p.y) + 1) * range / length : (int64_t(length) - p.y) * range / length;
        } else {
            // Doubling, adding one and halving rounds to the nearest step: with a length of 100
            // and a range of 10, x = 33 gives 3 and x = 37 gives 4.
            v = int64_t(std::trunc((double(p.x) / length) * 2.0 * double(range) + 1.0)) / 2;
            if (reversed)
                v = range - v;
        }
        const bool fine = controller && (controller->getModifiers() & 1);
        // Fine mode moves a tenth of the way from the last position set without the modifier: from
        // 40 with the pointer at 70 it gives 43. As last stays put meanwhile, the steps do not add
        // up, and releasing the modifier jumps to the pointer.
        if (fine)
            v = last + (v - last) / 10;
        // A pointer dragged outside the control gives a v outside the range. The sum is made in 64
        // bits and clamped so that it fits int32 before bound() sees it.
        const int64_t t = int64_t(value->bound(int32_t(std::clamp<int64_t>(v + minimum, INT32_MIN, INT32_MAX)))) - minimum;
        if (!fine)
            last = t;
        // A pointer that rests within the same step sets nothing, so the loop does not repeat the
        // change.
        if (t != current) {
            value->getIValue2()->setValue(int32_t(t + minimum));
            current = t;
        }
        // Without a controller the mouse cannot be followed, so the press sets the value once.
        if (!controller)
            break;
        UPoint screen;
        controller->getMousePosition(screen);
        p = screen;
        if (UWindow* w = getWindow())
            if (w->getHandle()) {
                // The controller reports screen coordinates, while the formulas above expect the
                // view's own, as in the press.
                platform::IPoint c = platform::screenToClient(w->getHandle(), {screen.x, screen.y});
                p = UPoint(c.x, c.y);
                windowToLocal(p);
            }
        controller->yield();
        // The buttons are tested after the yield, so a position read just before the release is
        // dropped and the last value set stands.
        if (controller->getMouseButtons() == 0)
            break;
    }
    value->endEdit();
    return true;
}
