/*
 * Draws small arrow buttons and turns a held press into changes of the bound value. The style
 * picks one of two forms: two halves that step the value down and up, or one arrow that holds the
 * value at its maximum until release. Each form tracks the mouse in a loop of its own inside
 * onMouseDown, yielding to the controller on every pass, so other code runs while the button is
 * held. halves defines the geometry that drawing, hit testing and the pressed look share.
 */
#include "framework/gui/controls/UUpDownBox.h"

#include <algorithm>

#include "framework/gui/draw/UPolygon.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace {

constexpr int32_t kStandardBlack = 0, kStandardWhite = 1;
constexpr int32_t kFrameRaised = 9, kFramePressed = 10;
constexpr int32_t kBrushLedBack = 38; // "datafieldledback"

// The LED look's arrows: the skin's colour, looked up once for the process.
const UColor& ledArrowColor()
{
    static const UColor color("datafieldledgadget", kStandardWhite);
    return color;
}

enum Direction { kUp, kDown, kLeft, kRight };

// The triangle of a direction with its corner points relative to its own origin.
void triangle(UPolygon& p, Direction d, int32_t s)
{
    // The size s is the triangle's height, and its base is 2 * s. For kUp with s = 4 the corners
    // are (4, 0), (8, 4) and (0, 4), which fill a box of 8 by 4.
    switch (d) {
    case kUp:
        p.setStart(UPoint(s, 0)), p.addPoint(2 * s, s), p.addPoint(0, s);
        break;
    case kDown:
        p.setStart(UPoint(s, s)), p.addPoint(2 * s, 0), p.addPoint(0, 0);
        break;
    case kLeft:
        p.setStart(UPoint(0, s)), p.addPoint(s, 0), p.addPoint(s, 2 * s);
        break;
    case kRight:
        p.setStart(UPoint(0, 0)), p.addPoint(s, s), p.addPoint(0, 2 * s);
        break;
    }
}

// The triangle's bounding box centred in `area`, then moved by (dx, dy); filled and outlined.
void drawArrow(UDrawPort& port, Direction d, int32_t s, const URect& area, int32_t dx, int32_t dy, const UColor& color)
{
    UPolygon p;
    triangle(p, d, s);
    const bool wide = d == kUp || d == kDown;
    URect box(0, 0, wide ? 2 * s : s, wide ? s : 2 * s);
    box.centerIn(area);
    // The corners are relative to the triangle's own origin, so moving by the box corner places
    // it. An 8 by 4 box centred in 20 by 10 starts at (6, 3), and a shift of (-1, -1) makes that
    // (5, 2).
    p.offset(box.left + dx, box.top + dy);
    port.setPen(UPen(color));
    port.setBrush(UBrush(color));
    port.fillPolygon(p);
    port.framePolygon(p);
}

bool buttonsHeld()
{
    UController* c = UController::getInstance();
    // Without a controller this reports no buttons, so the tracking loops end instead of running
    // forever.
    return c && c->getMouseButtons() != 0;
}

void trackingStep()
{
    if (UController* c = UController::getInstance())
        c->yield();
}

} // namespace

UUpDownBox::UUpDownBox(const URect& size, int32_t s, UValue* v, const FString& n)
    : UControl(size, n, v), arrowColor(UColor::standard(kStandardBlack)), brush(kStandardWhite), style(s)
{
    if (style & kLedLook)
        arrowColor = ledArrowColor();
    // The client starts at (0, 0) and spans the full size, so the halves and mouse positions share
    // one coordinate system.
    client = URect(0, 0, size.right - size.left, size.bottom - size.top);
}

void UUpDownBox::halves(URect& first, URect& second) const
{
    const int32_t w = getWidth(), h = getHeight();
    if (style & kStacked) {
        // With an odd height the second half gets the spare pixel: 21 splits into 0 to 10 and 10
        // to 21, without a gap. Widths split the same way below.
        first = URect(0, 0, w, h / 2);
        second = URect(0, h / 2, w, h);
    } else {
        first = URect(0, 0, w / 2, h);
        second = URect(w / 2, 0, w, h);
    }
}

UUpDownBox::Half UUpDownBox::halfAt(const UPoint& p) const
{
    URect first, second;
    halves(first, second);
    // Stacked: the top half steps up; side by side: the right half does.
    if (first.contains(p))
        return (style & kStacked) ? kUpHalf : kDownHalf;
    if (second.contains(p))
        return (style & kStacked) ? kDownHalf : kUpHalf;
    // Outside both halves there is no step, so dragging off the box pauses the stepping while the
    // button stays down.
    return kNoHalf;
}

bool UUpDownBox::draw(const URect&)
{
    if (style & kInvisible)
        return true;
    UScheme* scheme = getScheme();
    UDrawPort port(this);
    const bool led = (style & kLedLook) != 0;
    if (twoArrows()) {
        URect first, second;
        halves(first, second);
        for (const URect& half : {first, second}) {
            // The LED look uses the box's own brush, which is also the fallback when there is no
            // scheme.
            port.setBrush(led || !scheme ? brush : scheme->getBrush(schemeslot::kBrushButtonFace));
            port.fillRect(half);
            if (!led && scheme)
                scheme->drawFrame(port, half, kFrameRaised, nullptr);
        }
        // A third of the smaller fit: a half of 30 by 12 gives s = 4, so an up arrow measures 8 by
        // 4.
        const int32_t s = std::min(first.getWidth() / 3, first.getHeight() / 3);
        const int32_t shift = led ? 0 : -1;
        const bool stacked = (style & kStacked) != 0;
        drawArrow(port, stacked ? kUp : kLeft, s, first, shift, shift, arrowColor);
        drawArrow(port, stacked ? kDown : kRight, s, second, shift, shift, arrowColor);
        return true;
    }
    const URect bounds(0, 0, getWidth(), getHeight());
    // The pressed look follows the value and not the mouse, so a non-zero value set from elsewhere
    // also shows as pressed.
    const bool on = value && value->getValue() != 0;
    if (scheme) {
        port.setBrush(scheme->getBrush(led ? kBrushLedBack : schemeslot::kBrushButtonFace));
        port.fillRect(bounds);
        if (!led)
            scheme->drawFrame(port, bounds, on ? kFramePressed : kFrameRaised, nullptr);
    }
    const int32_t s = std::min(getWidth() / 5, getHeight() / 5);
    Direction d;
    // The first bit found wins, in the order up, down, left, right. With none set the face is
    // drawn without an arrow.
    if (style & kArrowUp)
        d = kUp;
    else if (style & kArrowDown)
        d = kDown;
    else if (style & kArrowLeft)
        d = kLeft;
    else if (style & kArrowRight)
        d = kRight;
    else
        return true;
    // When on, the arrow moves from (0, -1) to (1, 0), one pixel right and down, as if pushed in.
    drawArrow(port, d, s, bounds, on ? 1 : 0, on ? 0 : -1, arrowColor);
    return true;
}

bool UUpDownBox::drawRect(const URect& r)
{
    if (style & kInvisible)
        return true;
    return UControl::drawRect(r);
}

void UUpDownBox::stepDown()
{
    if (value)
        value->decrement();
}

void UUpDownBox::stepUp()
{
    if (value)
        value->increment();
}

void UUpDownBox::drawPressedHalf(Half half)
{
    if ((style & kInvisible) || half == kNoHalf)
        return;
    // The stacked LED look shows no pressed frame; side by side it does.
    if ((style & kStacked) && (style & kLedLook))
        return;
    UScheme* scheme = getScheme();
    if (!scheme)
        return;
    URect first, second;
    halves(first, second);
    const bool firstIsUp = (style & kStacked) != 0;
    UDrawPort port(this);
    // The first half is "up" when stacked and "down" side by side. The comparison covers both: up
    // in a stacked box gives the first half, up side by side gives the second.
    scheme->drawFrame(port, (half == kUpHalf) == firstIsUp ? first : second, kFramePressed, nullptr);
}

bool UUpDownBox::onMouseDown(const UPoint&)
{
    // The value's target may take the box out of its window while it is held.
    addRef();
    if (twoArrows())
        pressTwoArrows();
    else
        pressOneArrow();
    release();
    return true;
}

bool UUpDownBox::pressTwoArrows()
{
    UPoint at;
    // The current mouse position is used, not the one passed with the press.
    Half shown = halfAt(getMousePosition(at));
    drawPressedHalf(shown);
    const auto step = [this](Half half) {
        if (half == kUpHalf)
            stepUp();
        else if (half == kDownHalf)
            stepDown();
    };
    // The first step comes at once, and the timer below counts from here.
    step(shown);
    uint32_t last = platform::tickCount();
    uint32_t delay = kFirstRepeatMs;
    do {
        trackingStep();
        const Half half = halfAt(getMousePosition(at));
        if (half != shown) {
            // The raised frames return before the new half shows pressed.
            shown = half;
            // The qualified call goes straight to the base redraw, skipping overrides of drawRect
            // in this class and its subclasses.
            if (!(style & kInvisible))
                UControl::drawRect(URect(0, 0, getWidth(), getHeight()));
            drawPressedHalf(half);
        }
        // Steps fall at 0, 200, 250 and 300 ms. The unsigned difference survives a wrap of the
        // tick counter, and advancing by the delay instead of to the present lets a slow pass
        // catch up, one step per pass. The time also runs while the pointer is outside, where the
        // step does nothing.
        if (platform::tickCount() - last >= delay) {
            step(half);
            last += delay;
            delay = kRepeatMs;
        }
    } while (buttonsHeld());
    // Replaces the pressed frame, which was painted directly, with the normal picture.
    if (!(style & kInvisible))
        invalidate();
    return true;
}

bool UUpDownBox::pressOneArrow()
{
    if (!(style & kInvisible))
        if (UScheme* scheme = getScheme()) {
            UDrawPort port(this);
            scheme->drawFrame(port, URect(0, 0, getWidth(), getHeight()), kFramePressed, nullptr);
        }
    // Without a value there is nothing to hold, so the press is not tracked.
    if (!value)
        return true;
    IValue2* face = value->getIValue2();
    face->setValue(value->getMax());
    const uint32_t start = platform::tickCount();
    uint32_t nextPulse = start + kPulseStartMs;
    while (buttonsHeld()) {
        trackingStep();
        // With kPulse the value drops to its minimum and returns at about 300, 350 and 400 ms, so
        // whoever watches it sees repeated presses.
        if ((style & kPulse) && platform::tickCount() >= nextPulse) {
            face->setValue(value->getMin());
            face->setValue(value->getMax());
            nextPulse += kPulseMs;
        }
    }
    // Reached however the loop ends, so the value does not stay at its maximum after release.
    face->setValue(value->getMin());
    return true;
}
